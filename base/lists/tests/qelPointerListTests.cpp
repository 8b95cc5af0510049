// The twenty pointer lists, one typed test over three files: here pointers compared by identity and
// the null pointer as an ordinary element; qelPointerListCopyTests.cpp copies, rearranges and
// removes; qelPointerListOrderTests.cpp orders.

#include "qelTestPointerLists.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QELLIB;

namespace
{
template <class L>
using PointerList = qeltest::PointerList<L>;
// Each test below runs once for each of the twenty list classes in qeltest::PointerLists, with
// TypeParam set to that class.
TYPED_TEST_SUITE(PointerList, qeltest::PointerLists);
} // namespace

TYPED_TEST(PointerList, FindsErasesAndUniquesByIdentity)
{
    using L = TypeParam;
    using INDEX = typename PointerList<L>::INDEX;
    const L list = this->listOf({0, 1, 0});
    // found starts at 9, an index outside the list, so each check below shows what find wrote into
    // it.
    INDEX found(9);
    EXPECT_TRUE(list.find(this->at(0), found));
    EXPECT_EQ(0u, found.index);
    // Searching from INDEX(1) skips the match at index 0 and stops at the second pointer to object
    // 0, at index 2.
    EXPECT_TRUE(list.find(this->at(0), INDEX(1), found));
    EXPECT_EQ(2u, found.index);
    // A failed find still writes found: it goes from 2 back to 0.
    EXPECT_FALSE(list.find(this->at(2), found));
    EXPECT_EQ(0u, found.index);
    EXPECT_TRUE(list.contains(this->at(1)));
    EXPECT_FALSE(list.contains(this->at(7)));

    L unique = list;
    // unique keeps the first of each repeated pointer, so {0, 1, 0} becomes {0, 1}.
    unique.unique();
    EXPECT_EQ((std::vector<int>{0, 1}), this->objectsOf(unique));
    L erased = list;
    // erase by pointer removes only the first match: {0, 1, 0} becomes {1, 0}.
    EXPECT_TRUE(erased.erase(this->at(0)));
    EXPECT_EQ((std::vector<int>{1, 0}), this->objectsOf(erased));
    EXPECT_FALSE(erased.erase(this->at(5)));
    EXPECT_EQ((std::vector<int>{1, 0}), this->objectsOf(erased));
}

// Two objects with equal contents are two elements; the lists compare the pointers only.
TYPED_TEST(PointerList, EqualContentsAreDifferentElements)
{
    using L = TypeParam;
    using Fixture = PointerList<L>;
    // Object 1 now carries mark 0, like object 0, so the two objects have equal contents but
    // different addresses.
    qeltest::setMark(Fixture::objectAt(this->at(1)), 0);
    ASSERT_EQ(qeltest::markOf(Fixture::objectAt(this->at(0))), qeltest::markOf(Fixture::objectAt(this->at(1))));

    const L first = this->listOf({0});
    EXPECT_FALSE(first == this->listOf({1}));
    EXPECT_TRUE(first != this->listOf({1}));
    EXPECT_FALSE(first.contains(this->at(1)));
    // Equality needs the same pointers in the same order and the same size.
    EXPECT_TRUE(this->listOf({0, 2}) == this->listOf({0, 2}));
    EXPECT_FALSE(this->listOf({0, 2}) == this->listOf({2, 0}));
    EXPECT_FALSE(this->listOf({0, 2}) == this->listOf({0, 2, 2}));

    L twins = this->listOf({0, 1});
    // Both pointers survive unique because they point to different objects.
    twins.unique();
    EXPECT_EQ((std::vector<int>{0, 1}), this->objectsOf(twins));
    twins.reverse();
    EXPECT_EQ((std::vector<int>{1, 0}), this->objectsOf(twins));
}

TYPED_TEST(PointerList, NullIsAnOrdinaryElement)
{
    using L = TypeParam;
    using P = typename PointerList<L>::P;
    using INDEX = typename PointerList<L>::INDEX;
    // In listOf, -1 adds a null pointer.
    L list = this->listOf({3, -1, 4, -1});
    EXPECT_TRUE(list.contains(nullptr));
    EXPECT_TRUE(list.contains(P()));
    INDEX found;
    EXPECT_TRUE(list.find(nullptr, found));
    EXPECT_EQ(1u, found.index);
    // Starting at index 2 skips the null at 1 and finds the one at 3.
    EXPECT_TRUE(list.find(nullptr, INDEX(2), found));
    EXPECT_EQ(3u, found.index);

    EXPECT_TRUE(list.erase(nullptr));
    EXPECT_EQ((std::vector<int>{3, 4, -1}), this->objectsOf(list));
    EXPECT_TRUE(list.erase(nullptr));
    // Both nulls are gone after two erases, so a third erase returns false.
    EXPECT_FALSE(list.erase(nullptr));
    EXPECT_FALSE(list.contains(nullptr));
    EXPECT_EQ((std::vector<int>{3, 4}), this->objectsOf(list));

    L nulls = this->listOf({-1, -1, 2, -1});
    EXPECT_TRUE(nulls == this->listOf({-1, -1, 2, -1}));
    EXPECT_FALSE(nulls == this->listOf({-1, 2, 2, -1}));
    // Every repeated null collapses into the first one, even the null after 2, leaving {-1, 2}.
    nulls.unique();
    EXPECT_EQ((std::vector<int>{-1, 2}), this->objectsOf(nulls));
    // Inserting at index 1 places the null before the element that was there.
    EXPECT_TRUE(nulls.add(P(), 1));
    EXPECT_EQ((std::vector<int>{-1, -1, 2}), this->objectsOf(nulls));
}

// get and operator[] hand out the stored pointer itself.
TYPED_TEST(PointerList, GetReplacesTheStoredPointer)
{
    using L = TypeParam;
    using P = typename PointerList<L>::P;
    L list = this->listOf({0, 1, 2});
    list.get(1) = this->at(5);
    list[2] = nullptr;
    EXPECT_EQ((std::vector<int>{0, 5, -1}), this->objectsOf(list));
    P& slot = list.get(0);
    // get and operator[] return references to the same slot.
    EXPECT_EQ(&slot, &list[0]);
    slot = this->at(7);
    const L& view = list;
    EXPECT_EQ(this->at(7), view.get(0));
    EXPECT_EQ(this->at(5), view[1]);
    EXPECT_EQ(&view[0], &list.get(0));
}
