// The same design over element types of another module: this test program declares list classes
// of its own, as another library of qelLib does, over an object type (qelString) and a pointer
// type, and instantiates the design for them.

#include "qelListT.h"
#include "qelString.h"
#include "internal/qelDefaultComparator.h"
#include "internal/qelListTImpl.h"
#include "internal/qelReverseComparator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qeltest
{
class StringList : public QELLIB::qelListT<StringList, QELLIB::qelString>
{
public:
    StringList() {}
    StringList(const StringList& other) : qelListT(other) {}
    ~StringList() override {}
    StringList& operator=(const StringList& other)
    {
        qelListT::operator=(other);
        return *this;
    }
};

class DoublePtrList : public QELLIB::qelListT<DoublePtrList, double*>
{
public:
    DoublePtrList() {}
    DoublePtrList(const DoublePtrList& other) : qelListT(other) {}
    ~DoublePtrList() override {}
    DoublePtrList& operator=(const DoublePtrList& other)
    {
        qelListT::operator=(other);
        return *this;
    }
};
} // namespace qeltest

// The design's code for the two lists, in this module, as a library's list source has it.
namespace QELLIB
{
template class qelListT<qeltest::StringList, qelString>;
template class qelListT<qeltest::DoublePtrList, double*>;
} // namespace QELLIB

using namespace QELLIB;
using qeltest::DoublePtrList;
using qeltest::StringList;

namespace
{
StringList strings(std::initializer_list<const char*> texts)
{
    StringList list;
    for (const char* text : texts)
    {
        list.add(qelString(text));
    }
    return list;
}

std::vector<std::string> textsOf(const StringList& list)
{
    std::vector<std::string> texts;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        texts.push_back(list[i].c_str());
    }
    return texts;
}
} // namespace

TEST(qelListDesign, ListOfStringsSortsByComparatorsAndByLessThan)
{
    const qelDefaultComparator<qelString> natural;
    const qelReverseComparator reverse(natural);

    StringList list = strings({"ab", "a", "abc"});
    list.sort(reverse);
    EXPECT_EQ((std::vector<std::string>{"abc", "ab", "a"}), textsOf(list));
    list.sort(natural);
    EXPECT_EQ((std::vector<std::string>{"a", "ab", "abc"}), textsOf(list));

    StringList bytes = strings({"b", "B", "a"});
    bytes.sort();
    EXPECT_EQ((std::vector<std::string>{"B", "a", "b"}), textsOf(bytes));
    EXPECT_EQ(&bytes[2], bytes.max(natural));
    EXPECT_EQ(&bytes[0], bytes.min(natural));
}

TEST(qelListDesign, ListOfStringsComparesTextsAndOwnsCopies)
{
    StringList list = strings({"x", "y", "x", "x"});
    EXPECT_FALSE(list.contains(qelString("X")));
    EXPECT_TRUE(list.contains(qelString("y")));

    StringList erased = list;
    EXPECT_TRUE(erased.erase(qelString("x")));
    EXPECT_EQ((std::vector<std::string>{"y", "x", "x"}), textsOf(erased));
    list.unique();
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), textsOf(list));

    qelString text("kept");
    StringList owner;
    owner.add(text);
    text = "changed";
    EXPECT_EQ((std::vector<std::string>{"kept"}), textsOf(owner));

    // Self-addition and randomize move objects that own heap memory (AddressSanitizer).
    owner += owner;
    owner.add(owner, 1);
    owner.randomize();
    EXPECT_EQ((std::vector<std::string>{"kept", "kept", "kept", "kept"}), textsOf(owner));
    EXPECT_TRUE(strings({"a", "b"}) != strings({"a", "B"}));
}

// Objects are copied one by one, so inserting a list into itself must read a copy of it: with room
// to spare, the insertion would otherwise read elements it has already overwritten.
TEST(qelListDesign, ListOfStringsAddsItself)
{
    const struct
    {
        uint32 position;
        std::vector<std::string> after;
    } cases[] = {
        {0, {"a", "b", "c", "d", "a", "b", "c", "d"}},
        {1, {"a", "a", "b", "c", "d", "b", "c", "d"}},
        {3, {"a", "b", "c", "a", "b", "c", "d", "d"}},
        {4, {"a", "b", "c", "d", "a", "b", "c", "d"}},
    };
    for (const auto& c : cases)
    {
        StringList list = strings({"a", "b", "c", "d", "-", "-", "-", "-", "-", "-", "-", "-"});
        list.erase(StringList::INDEX(4), StringList::INDEX(12));
        EXPECT_TRUE(list.add(list, c.position));
        EXPECT_EQ(c.after, textsOf(list)) << c.position;

        StringList appended = strings({"a", "b", "c", "d", "-", "-", "-", "-"});
        appended.erase(StringList::INDEX(4), StringList::INDEX(8));
        appended += appended;
        EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "a", "b", "c", "d"}), textsOf(appended));
    }
}

TEST(qelListDesign, ListOfPointersWorksOnIdentity)
{
    double values[4] = {1.0, 1.0, 2.0, 3.0};
    DoublePtrList list;
    list.add(&values[2]);
    list.add(&values[0]);
    list.add(nullptr);
    list.add(&values[3]);
    list.add(&values[1]);

    // Equal contents, different objects: different elements.
    EXPECT_TRUE(list.contains(&values[1]));
    DoublePtrList::INDEX found;
    EXPECT_TRUE(list.find(&values[1], found));
    EXPECT_EQ(4u, found.index);
    EXPECT_TRUE(list.contains(nullptr));

    list.sort();
    EXPECT_EQ(nullptr, list[0]);
    EXPECT_EQ(&values[0], list[1]);
    EXPECT_EQ(&values[1], list[2]);
    EXPECT_EQ(&values[2], list[3]);
    EXPECT_EQ(&values[3], list[4]);

    // get hands out the stored pointer itself: it can be replaced in place.
    list.get(0) = &values[3];
    EXPECT_EQ(&values[3], list[0]);
    EXPECT_TRUE(list.erase(&values[3]));
    EXPECT_EQ(&values[0], list[0]);

    // A copy holds the same pointers.
    const DoublePtrList copy(list);
    *copy[0] = 42.0;
    EXPECT_EQ(42.0, values[0]);
    EXPECT_TRUE(copy == list);
}
