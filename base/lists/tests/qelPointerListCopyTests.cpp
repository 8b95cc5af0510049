// The twenty pointer lists, one typed test (continued): copying, rearranging and removing move
// pointers only; a list never owns, copies or frees what they point to.

#include "qelTestPointerLists.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace QELLIB;

namespace
{
template <class L>
using PointerCopy = qeltest::PointerList<L>;
TYPED_TEST_SUITE(PointerCopy, qeltest::PointerLists);
} // namespace

// Every way of copying a list copies the pointers: both lists then reach the same objects.
TYPED_TEST(PointerCopy, CopiesShareTheObjects)
{
    using L = TypeParam;
    using Fixture = PointerCopy<L>;
    L list = this->listOf({2, 6});
    const L constructed(list);
    L assigned = this->listOf({1});
    assigned = list;
    L appended = this->listOf({1});
    appended.add(list);
    L sub;
    EXPECT_TRUE(list.subList(sub, 1, 1));
    L sum = this->listOf({1});
    sum + list;

    EXPECT_EQ((std::vector<int>{2, 6}), this->objectsOf(constructed));
    EXPECT_EQ((std::vector<int>{2, 6}), this->objectsOf(assigned));
    EXPECT_EQ((std::vector<int>{1, 2, 6}), this->objectsOf(appended));
    EXPECT_EQ((std::vector<int>{6}), this->objectsOf(sub));
    EXPECT_EQ((std::vector<int>{1, 2, 6}), this->objectsOf(sum));

    qeltest::setMark(Fixture::objectAt(constructed[0]), 40);
    qeltest::setMark(Fixture::objectAt(sub[0]), 41);
    EXPECT_EQ(40, qeltest::markOf(Fixture::objectAt(list[0])));
    EXPECT_EQ(41, qeltest::markOf(Fixture::objectAt(list[1])));
    EXPECT_EQ(41, qeltest::markOf(Fixture::objectAt(assigned[1])));

    // The copies are lists of their own: changing one's pointers leaves the other's alone.
    assigned[0] = this->at(3);
    EXPECT_EQ((std::vector<int>{2, 6}), this->objectsOf(list));
}

// Removing pointers, clearing and destroying a list free nothing and change nothing they point to:
// the fixture frees the objects afterwards, which AddressSanitizer reports as a double or bad free
// had the list freed one, and reads them, which it reports had the list released them.
TYPED_TEST(PointerCopy, RemovingAndDestroyingLeaveTheObjectsAlive)
{
    using L = TypeParam;
    using Fixture = PointerCopy<L>;
    {
        std::unique_ptr<L> list(new L(this->listOf({0, 1, 2, 3, 4, 5, 6, 7, 0, -1})));
        EXPECT_TRUE(list->erase(typename Fixture::INDEX(7)));
        EXPECT_TRUE(list->erase(typename Fixture::INDEX(0), typename Fixture::INDEX(2)));
        EXPECT_TRUE(list->erase(this->at(4)));
        list->unique();
        list->randomize();
        list->reverse();
        list->sort();
        L copy(*list);
        copy.clear();
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(6u, list->size());
    }
    for (int i = 0; i < Fixture::kCount; ++i)
    {
        EXPECT_EQ(i, qeltest::markOf(Fixture::objectAt(this->at(i)))) << i;
    }
}

// The strings a pointer list held stay alive and unchanged once it is gone.
TEST(qelListStringPtr, DestroyingAndClearingLeaveTheStringsAlive)
{
    std::vector<std::unique_ptr<qelString>> strings;
    for (const char* text : {"alpha", "beta", "gamma"})
    {
        strings.emplace_back(new qelString(text));
    }
    {
        qelListStringPtr list;
        for (const auto& string : strings)
        {
            list.add(string.get());
        }
        qelListStringPtr cleared(list);
        cleared.clear();
        *list[1] = "BETA";
    }
    EXPECT_STREQ("alpha", strings[0]->c_str());
    EXPECT_STREQ("BETA", strings[1]->c_str());
    EXPECT_STREQ("gamma", strings[2]->c_str());
}

TYPED_TEST(PointerCopy, RearrangesAndAddsAsEveryList)
{
    using L = TypeParam;
    const struct
    {
        const char* name;
        std::vector<int> before;
        std::function<bool(L&)> operation;
        bool result;
        std::vector<int> after;
    } cases[] = {
        {"reverse",
         {0, 1, 2},
         [](L& l) {
             l.reverse();
             return true;
         },
         true,
         {2, 1, 0}},
        {"reverse equal",
         {4, 4},
         [](L& l) {
             l.reverse();
             return true;
         },
         true,
         {4, 4}},
        {"reverse with null",
         {-1, 3, 5, 6},
         [](L& l) {
             l.reverse();
             return true;
         },
         true,
         {6, 5, 3, -1}},
        {"add at 0 appends", {0, 1}, [this](L& l) { return l.add(this->at(5), 0); }, true, {0, 1, 5}},
        {"add at 1", {0, 1}, [this](L& l) { return l.add(this->at(5), 1); }, true, {0, 5, 1}},
        {"add past the end", {0, 1}, [this](L& l) { return l.add(this->at(5), 3); }, false, {0, 1}},
        {"add list at 0", {0, 1}, [this](L& l) { return l.add(this->listOf({5}), 0); }, true, {5, 0, 1}},
        {"add itself", {0, 1}, [](L& l) { return l.add(l); }, true, {0, 1, 0, 1}},
        {"add itself at 1", {0, 1}, [](L& l) { return l.add(l, 1); }, true, {0, 0, 1, 1}},
        {"sub-list of itself", {0, 1, 2}, [](L& l) { return l.subList(l, 1, 9); }, true, {1, 2}},
        {"erase range", {0, 1, 2}, [](L& l) { return l.erase(typename L::INDEX(1), typename L::INDEX(3)); }, true, {0}},
        {"erase from size",
         {0, 1, 2},
         [](L& l) { return l.erase(typename L::INDEX(3), typename L::INDEX(3)); },
         false,
         {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        L list;
        for (int i : c.before)
        {
            list.add(i < 0 ? typename PointerCopy<L>::P() : this->at(i));
        }
        EXPECT_EQ(c.result, c.operation(list)) << c.name;
        EXPECT_EQ(c.after, this->objectsOf(list)) << c.name;
    }

    // Sizes only.
    EXPECT_TRUE(this->listOf({0, 1}) < this->listOf({2, 3, 4}));
    EXPECT_TRUE(this->listOf({7, 7}) <= this->listOf({0, 0}));
    EXPECT_TRUE(this->listOf({7, 7}) >= this->listOf({0, 0}));
    EXPECT_FALSE(this->listOf({7, 7}) > this->listOf({0, 0}));
}
