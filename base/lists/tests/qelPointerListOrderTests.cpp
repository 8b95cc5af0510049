// The twenty pointer lists, one typed test (continued): their element types, sort() by address,
// and comparators that receive the addresses of the list's slots.

#include "qelTestPointerLists.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
template <class L>
using P = typename qeltest::PointerList<L>::P;

template <class L, class T>
constexpr bool holds()
{
    return std::is_same<P<L>, T>::value && std::is_same<T&, decltype(std::declval<L&>().get(0))>::value &&
           std::is_same<T const&, decltype(std::declval<const L&>()[0])>::value &&
           std::is_same<T*, decltype(std::declval<L&>().min(std::declval<const qelIComparator&>()))>::value &&
           std::is_same<T const*, decltype(std::declval<const L&>().max(std::declval<const qelIComparator&>()))>::value;
}
} // namespace

static_assert(holds<qelListDoublePtr, float64*>() && holds<qelListFloatPtr, float32*>() &&
                  holds<qelListIntPtr, int*>() && holds<qelListLongPtr, sint32*>() &&
                  holds<qelListUnsignedIntPtr, unsigned int*>() && holds<qelListUnsignedLongPtr, uint32*>() &&
                  holds<qelListUInt8Ptr, uint8*>() && holds<qelListUInt16Ptr, uint16*>() &&
                  holds<qelListUInt32Ptr, uint32*>() && holds<qelListUInt64Ptr, uint64*>() &&
                  holds<qelListSInt8Ptr, sint8*>() && holds<qelListSInt16Ptr, sint16*>() &&
                  holds<qelListSInt32Ptr, sint32*>() && holds<qelListSInt64Ptr, sint64*>() &&
                  holds<qelListFloat32Ptr, float32*>() && holds<qelListFloat64Ptr, float64*>() &&
                  holds<qelListStringPtr, qelString*>() && holds<qelListVoidPtr, void*>() &&
                  holds<qelListMemoryBlockPtr, qelMemoryBlock*>() && holds<qelListHModule, HINSTANCE>(),
              "element types, and get, operator[], min and max over them");
// Lists over one pointer type stay distinct classes, each with its own INDEX.
static_assert(!std::is_same<qelListLongPtr, qelListSInt32Ptr>::value &&
                  !std::is_same<qelListDoublePtr, qelListFloat64Ptr>::value &&
                  !std::is_same<qelListUnsignedLongPtr, qelListUInt32Ptr>::value &&
                  !std::is_same<qelListFloatPtr, qelListFloat32Ptr>::value &&
                  !std::is_same<qelListLongPtr::INDEX, qelListSInt32Ptr::INDEX>::value &&
                  !std::is_convertible<const qelListDoublePtr&, const qelListFloat64Ptr&>::value,
              "pointer lists are distinct");
static_assert(std::is_base_of<qelISortable, qelListHModule>::value &&
                  std::is_base_of<qelISortable, qelListVoidPtr>::value,
              "every list is sortable");
// A module handle is an opaque pointer of its own: no other pointer becomes one by accident.
static_assert(std::is_pointer<HINSTANCE>::value && !std::is_same<HINSTANCE, void*>::value &&
                  !std::is_convertible<void*, HINSTANCE>::value && !std::is_convertible<char*, HINSTANCE>::value &&
                  std::is_convertible<HINSTANCE, const void*>::value,
              "HINSTANCE is an opaque pointer");

namespace
{
template <class L>
using PointerOrder = qeltest::PointerList<L>;
TYPED_TEST_SUITE(PointerOrder, qeltest::PointerLists);
} // namespace

// The fixture's objects lie in one array, so ascending address is their array order; null is the
// lowest address, and equal pointers end up next to each other.
TYPED_TEST(PointerOrder, SortOrdersByAddress)
{
    using L = TypeParam;
    L list = this->listOf({5, -1, 2, 7, 0, 2, -1, 1, 6, 3, 4});
    list.sort();
    EXPECT_EQ((std::vector<int>{-1, -1, 0, 1, 2, 2, 3, 4, 5, 6, 7}), this->objectsOf(list));

    // Each object 62 times, scattered.
    const int copies = 62;
    L many;
    for (int i = 0; i < copies * PointerOrder<L>::kCount; ++i)
    {
        many.add(this->at((i * 5) % PointerOrder<L>::kCount));
    }
    many.sort();
    for (uint32 i = 0; i < many.size(); ++i)
    {
        ASSERT_EQ(static_cast<int>(i) / copies, this->numberOf(many[i])) << i;
    }
}

// The comparator gets the addresses of slots and reads the pointers from them; here it orders by
// the objects' marks, the reverse of their addresses.
TYPED_TEST(PointerOrder, SortByComparatorReadsThePointersFromTheSlots)
{
    using L = TypeParam;
    using Fixture = PointerOrder<L>;
    for (int i = 0; i < Fixture::kCount; ++i)
    {
        qeltest::setMark(Fixture::objectAt(this->at(i)), Fixture::kCount - 1 - i);
    }
    const qeltest::ByObjectMark<L> byMark;
    L list = this->listOf({2, 5, 0, 7, 2, 6, 1, 3, 4});
    list.sort(byMark);
    EXPECT_EQ((std::vector<int>{7, 6, 5, 4, 3, 2, 2, 1, 0}), this->objectsOf(list));
    list.sort();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 2, 3, 4, 5, 6, 7}), this->objectsOf(list));
}

// min and max answer the address of the slot, so one dereference gives the stored pointer.
TYPED_TEST(PointerOrder, MinAndMaxAnswerSlotAddresses)
{
    using L = TypeParam;
    using INDEX = typename PointerOrder<L>::INDEX;
    const qeltest::ByObjectMark<L> byMark;
    L list = this->listOf({3, 1, 5, 1, 5});
    const L& view = list;

    INDEX minIndex(9);
    INDEX maxIndex(9);
    view.getMinMaxIndex(byMark, minIndex, maxIndex);
    EXPECT_EQ(1u, minIndex.index);
    EXPECT_EQ(2u, maxIndex.index);
    ASSERT_EQ(16u, byMark.addresses.size());
    for (const void* address : byMark.addresses)
    {
        bool slot = false;
        for (uint32 i = 0; i < list.size(); ++i)
        {
            slot = slot || address == static_cast<const void*>(&view[i]);
        }
        EXPECT_TRUE(slot) << address;
    }

    EXPECT_EQ(&list[1], list.min(byMark));
    EXPECT_EQ(this->at(1), *list.min(byMark));
    EXPECT_EQ(&view[1], view.min(byMark));
    EXPECT_EQ(&list[2], list.max(byMark));
    EXPECT_EQ(this->at(5), *view.max(byMark));
    EXPECT_EQ(1u, list.getMinIndex(byMark).index);
    EXPECT_EQ(2u, view.getMaxIndex(byMark).index);

    // The slot can be written through.
    *list.min(byMark) = this->at(7);
    EXPECT_EQ((std::vector<int>{3, 7, 5, 1, 5}), this->objectsOf(list));

    const L one = this->listOf({4});
    EXPECT_EQ(&one[0], one.min(byMark));
    L empty;
    const L& emptyView = empty;
    EXPECT_EQ(nullptr, empty.min(byMark));
    EXPECT_EQ(nullptr, emptyView.max(byMark));
    EXPECT_EQ(0u, empty.getMaxIndex(byMark).index);
}
