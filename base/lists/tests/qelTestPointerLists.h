#pragma once
// Shared by the pointer-list tests: the twenty pointer lists as a type list, and a fixture that owns
// the objects the pointers point to.

#include "qelIComparator.h"
#include "qelListDoublePtr.h"
#include "qelListFloat32Ptr.h"
#include "qelListFloat64Ptr.h"
#include "qelListFloatPtr.h"
#include "qelListHModule.h"
#include "qelListIntPtr.h"
#include "qelListLongPtr.h"
#include "qelListMemoryBlockPtr.h"
#include "qelListSInt16Ptr.h"
#include "qelListSInt32Ptr.h"
#include "qelListSInt64Ptr.h"
#include "qelListSInt8Ptr.h"
#include "qelListStringPtr.h"
#include "qelListUInt16Ptr.h"
#include "qelListUInt32Ptr.h"
#include "qelListUInt64Ptr.h"
#include "qelListUInt8Ptr.h"
#include "qelListUnsignedIntPtr.h"
#include "qelListUnsignedLongPtr.h"
#include "qelListVoidPtr.h"
#include "qelMemoryBlock.h"
#include "qelString.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace qeltest
{
using PointerLists = ::testing::Types<
    QELLIB::qelListDoublePtr, QELLIB::qelListFloatPtr, QELLIB::qelListIntPtr, QELLIB::qelListLongPtr,
    QELLIB::qelListUnsignedIntPtr, QELLIB::qelListUnsignedLongPtr, QELLIB::qelListUInt8Ptr, QELLIB::qelListUInt16Ptr,
    QELLIB::qelListUInt32Ptr, QELLIB::qelListUInt64Ptr, QELLIB::qelListSInt8Ptr, QELLIB::qelListSInt16Ptr,
    QELLIB::qelListSInt32Ptr, QELLIB::qelListSInt64Ptr, QELLIB::qelListFloat32Ptr, QELLIB::qelListFloat64Ptr,
    QELLIB::qelListStringPtr, QELLIB::qelListVoidPtr, QELLIB::qelListMemoryBlockPtr, QELLIB::qelListHModule>;

// What the test allocates for one pointer: the pointee itself, or bytes where the pointee is void
// or a type that is never defined (a module handle).
template <class X>
struct Storage
{
    using type = X;
};
template <>
struct Storage<void>
{
    using type = unsigned char;
};
template <>
struct Storage<QELLIB::qelModuleInstance>
{
    using type = unsigned char;
};

// A number written into and read from any stored object.
template <class S>
void setMark(S& object, int mark)
{
    object = static_cast<S>(mark);
}
inline void setMark(QELLIB::qelString& object, int mark)
{
    object = QELLIB::qelString(static_cast<char>('A' + mark));
}
inline void setMark(QELLIB::qelMemoryBlock& object, int mark)
{
    object.size = static_cast<QELLIB::uint32>(mark);
}
template <class S>
int markOf(const S& object)
{
    return static_cast<int>(object);
}
inline int markOf(const QELLIB::qelString& object)
{
    return object.c_str()[0] - 'A';
}
inline int markOf(const QELLIB::qelMemoryBlock& object)
{
    return static_cast<int>(object.size);
}

// A list class L of pointers P and kCount objects in one heap array, marked 0 to kCount - 1, that
// the pointers point to. The objects outlive every list of a test and are freed by the fixture
// only: a list that freed one would show as a double or bad free (AddressSanitizer).
template <class L>
class PointerList : public ::testing::Test
{
public:
    using P = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<const L&>().get(0))>>;
    using Stored = typename Storage<std::remove_pointer_t<P>>::type;
    using INDEX = typename L::INDEX;
    static constexpr int kCount = 8;

    PointerList() : mObjects(new Stored[kCount]())
    {
        for (int i = 0; i < kCount; ++i)
        {
            setMark(mObjects[i], i);
        }
    }

    // The pointer to object i, in the list's element type.
    P at(int i) const { return static_cast<P>(static_cast<void*>(&mObjects[i])); }

    // The object a stored pointer points to, through the element's address.
    static Stored& objectAt(P pointer) { return *static_cast<Stored*>(static_cast<void*>(pointer)); }

    L listOf(std::initializer_list<int> objects) const
    {
        L list;
        for (int i : objects)
        {
            list.add(i < 0 ? P() : at(i));
        }
        return list;
    }

    // The list as object numbers, -1 for a null pointer and -2 for a pointer to no object of this
    // fixture.
    std::vector<int> objectsOf(const L& list) const
    {
        std::vector<int> objects;
        for (QELLIB::uint32 i = 0; i < list.size(); ++i)
        {
            objects.push_back(numberOf(list[i]));
        }
        return objects;
    }

    int numberOf(P pointer) const
    {
        if (pointer == P())
        {
            return -1;
        }
        for (int i = 0; i < kCount; ++i)
        {
            if (pointer == at(i))
            {
                return i;
            }
        }
        return -2;
    }

    std::unique_ptr<Stored[]> mObjects;
};

// Orders the slots of a pointer list by the mark of the objects they point to; counts its calls
// and remembers the addresses it was given.
template <class L>
class ByObjectMark : public QELLIB::qelIComparator
{
public:
    using P = typename PointerList<L>::P;

    mutable std::vector<const void*> addresses;

    int compare(const void* a, const void* b) const override
    {
        addresses.push_back(a);
        addresses.push_back(b);
        const P x = *static_cast<const P*>(a);
        const P y = *static_cast<const P*>(b);
        const int markA = markOf(PointerList<L>::objectAt(x));
        const int markB = markOf(PointerList<L>::objectAt(y));
        return markA < markB ? -1 : (markB < markA ? 1 : 0);
    }
};
} // namespace qeltest
