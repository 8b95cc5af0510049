#pragma once
// Shared by the list tests: the sixteen lists of numbers as a type list, building a list from
// numbers and reading it back, and a comparator by numeric value.

#include "qelIComparator.h"
#include "qelListDouble.h"
#include "qelListFloat.h"
#include "qelListFloat32.h"
#include "qelListFloat64.h"
#include "qelListInt.h"
#include "qelListLong.h"
#include "qelListSInt16.h"
#include "qelListSInt32.h"
#include "qelListSInt64.h"
#include "qelListSInt8.h"
#include "qelListUInt16.h"
#include "qelListUInt32.h"
#include "qelListUInt64.h"
#include "qelListUInt8.h"
#include "qelListUnsignedInt.h"
#include "qelListUnsignedLong.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace qeltest
{
using NumberLists =
    ::testing::Types<QELLIB::qelListDouble, QELLIB::qelListFloat, QELLIB::qelListInt, QELLIB::qelListLong,
                     QELLIB::qelListUnsignedInt, QELLIB::qelListUnsignedLong, QELLIB::qelListUInt8,
                     QELLIB::qelListUInt16, QELLIB::qelListUInt32, QELLIB::qelListUInt64, QELLIB::qelListSInt8,
                     QELLIB::qelListSInt16, QELLIB::qelListSInt32, QELLIB::qelListSInt64, QELLIB::qelListFloat32,
                     QELLIB::qelListFloat64>;

using FloatLists =
    ::testing::Types<QELLIB::qelListDouble, QELLIB::qelListFloat, QELLIB::qelListFloat32, QELLIB::qelListFloat64>;

// The element type of a list class.
template <class L>
using ElementOf = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<const L&>().get(0))>>;

// Small whole numbers, which every element type holds exactly.
template <class L>
L listOf(std::initializer_list<double> numbers)
{
    L list;
    for (double number : numbers)
    {
        list.add(static_cast<ElementOf<L>>(number));
    }
    return list;
}

// The elements as doubles, so failures print numbers also for the char-sized types.
template <class L>
std::vector<double> numbersOf(const L& list)
{
    std::vector<double> numbers;
    for (QELLIB::uint32 i = 0; i < list.size(); ++i)
    {
        numbers.push_back(static_cast<double>(list.get(i)));
    }
    return numbers;
}

// The numeric order; counts its calls.
template <class T>
class NumericComparator : public QELLIB::qelIComparator
{
public:
    mutable long calls = 0;

    int compare(const void* a, const void* b) const override
    {
        ++calls;
        const T& x = *static_cast<const T*>(a);
        const T& y = *static_cast<const T*>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
};
} // namespace qeltest
