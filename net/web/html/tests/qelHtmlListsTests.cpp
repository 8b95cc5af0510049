// The typed-list design on the four lists of the HTML classes: each holds copies, finds, erases
// and keeps unique elements by the element's ==, sorts by its <, and compares lists element by
// element.

#include "qelHtmlEntity.h"
#include "qelHtmlTag.h"
#include "qelHtmlTagDescriptor.h"
#include "qelListHtmlEntity.h"
#include "qelListHtmlTag.h"
#include "qelListHtmlTagDescriptor.h"
#include "qelListTagParameter.h"
#include "qelTagParameter.h"

#include "qelHtmlTestChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QELLIB::qelListString;
using QELLIB::qelString;
using QELLIB::uint32;
using QELLIB::net::qelHtmlEntity;
using QELLIB::net::qelHtmlTag;
using QELLIB::net::qelHtmlTagDescriptor;
using QELLIB::net::qelListHtmlEntity;
using QELLIB::net::qelListHtmlTag;
using QELLIB::net::qelListHtmlTagDescriptor;
using QELLIB::net::qelListTagParameter;
using QELLIB::net::qelTagParameter;

namespace
{
using qelhtmltest::str;

// Each list's elements: make(key, variant) orders by key under the element's <, whatever the
// variant; the variant changes a part that < ignores. twinsEqual tells whether == ignores it too
// (the two variants of a key are then equal) or not. describe shows every part of an element.
struct Entities
{
    // Label that ListNames hands to the typed suite, so each instantiation shows up in test output
    // under this text rather than under an index.
    static constexpr const char* name = "Entities";
    using List = qelListHtmlEntity;
    using Element = qelHtmlEntity;
    static constexpr bool twinsEqual = true; // the symbol takes no part in ==

    // The name "e"+key and the code 160+key rise together. With the single-digit keys these tests
    // use, string and numeric order agree, so order follows the key whichever part < reads. Keys
    // stay at most 5, so the code fits in an unsigned char.
    static Element make(int key, int variant)
    {
        const std::string name = "e" + std::to_string(key);
        return Element(name.c_str(), static_cast<unsigned char>(160 + key), variant == 0 ? "s" : "t");
    }
    // Joins every getter, the hex entity included, so a difference in any part changes the text
    // that the tests compare.
    static std::string describe(const Element& item)
    {
        return str(item.getName()) + ":" + std::to_string(item.getCode()) + ":" + str(item.getSymbol()) + ":" +
               str(item.getHexEntity());
    }
};

struct Tags
{
    static constexpr const char* name = "Tags";
    using List = qelListHtmlTag;
    using Element = qelHtmlTag;
    static constexpr bool twinsEqual = false; // the closing pattern is part of ==

    // Variant 0 sets the closing pattern to "</t" and variant 1 leaves it empty. The third
    // argument is 3 for both variants.
    static Element make(int key, int variant)
    {
        const std::string opening = "<t" + std::to_string(key);
        return Element(opening.c_str(), variant == 0 ? "</t" : "", 3);
    }
    static std::string describe(const Element& item)
    {
        return str(item.getOpeningPattern()) + ":" + str(item.getClosingPattern()) + ":" +
               std::to_string(item.getSupportedTypes().getValue());
    }
};

struct Descriptors
{
    static constexpr const char* name = "Descriptors";
    using List = qelListHtmlTagDescriptor;
    using Element = qelHtmlTagDescriptor;
    static constexpr bool twinsEqual = true; // only the tag name counts

    // Both variants share the tag name "d"+key but differ in parameter value, flag, and the last
    // two numbers. Variant 0 gives 0 and 4 and variant 1 gives 10 and 14, so twins differ only in
    // parts that == ignores.
    static Element make(int key, int variant)
    {
        const std::string name = "d" + std::to_string(key);
        qelListTagParameter parameters;
        qelTagParameter parameter;
        parameter.setName("p");
        parameter.setValue(variant == 0 ? "0" : "1");
        parameters.add(parameter);
        qelListString flags;
        flags.add(qelString(variant == 0 ? "f" : "g"));
        Element item;
        item.set(parameters, flags, name.c_str(), qelTagType::Opening, 10 * variant, 10 * variant + 4);
        return item;
    }
    static std::string describe(const Element& item)
    {
        // Offset and length, then each parameter as name=value and each flag, so two twins
        // describe differently even though they compare equal.
        const qelListTagParameter& parameters = item.getParameters();
        std::string text = std::string(item.getTagName()) + ":" + std::to_string(item.getOffset()) + ":" +
                           std::to_string(item.getLength());
        for (uint32 i = 0; i < parameters.size(); ++i)
        {
            text += ":" + str(parameters.get(i).getName()) + "=" + str(parameters.get(i).getValue());
        }
        for (uint32 i = 0; i < item.getFlags().size(); ++i)
        {
            text += ":" + str(item.getFlags().get(i));
        }
        return text;
    }
};

struct Parameters
{
    static constexpr const char* name = "Parameters";
    using List = qelListTagParameter;
    using Element = qelTagParameter;
    static constexpr bool twinsEqual = false; // the value is part of ==

    // Name "p"+key orders by key. The value "v" or "w" is the part that distinguishes twins.
    static Element make(int key, int variant)
    {
        Element item;
        item.setName(("p" + std::to_string(key)).c_str());
        item.setValue(variant == 0 ? "v" : "w");
        return item;
    }
    static std::string describe(const Element& item) { return str(item.getName()) + "=" + str(item.getValue()); }
};

// Fixture shared by all four element types. It builds lists from {key, variant} pairs and turns
// them into strings, so expectations read as pairs and failures print every part.
template <class Traits>
class HtmlList : public ::testing::Test
{
protected:
    using List = typename Traits::List;
    using Element = typename Traits::Element;

    // {key, variant} pairs.
    static List listOf(const std::vector<std::pair<int, int>>& items)
    {
        // Elements are appended in the given order, so list positions match vector positions.
        List list;
        for (const auto& item : items)
        {
            list.add(Traits::make(item.first, item.second));
        }
        return list;
    }
    // Reads the list through size() and get(i), so it also checks that the list hands elements
    // back in order.
    static std::vector<std::string> describe(const List& list)
    {
        std::vector<std::string> texts;
        for (uint32 i = 0; i < list.size(); ++i)
        {
            texts.push_back(Traits::describe(list.get(i)));
        }
        return texts;
    }
    // Builds the expected side the same way as the actual side, so both pass through make and
    // describe alike.
    static std::vector<std::string> describe(const std::vector<std::pair<int, int>>& items)
    {
        return describe(listOf(items));
    }
};

using HtmlLists = ::testing::Types<Entities, Tags, Descriptors, Parameters>;
struct ListNames
{
    // Called by TYPED_TEST_SUITE once per type; the int is the type's index and is unused.
    template <class Traits>
    static std::string GetName(int)
    {
        return Traits::name;
    }
};
TYPED_TEST_SUITE(HtmlList, HtmlLists, ListNames);
} // namespace

TYPED_TEST(HtmlList, HoldsCopiesOfItsElements)
{
    using T = TypeParam;
    // add must store a copy: reassigning source afterwards leaves the stored element as {1, 0}.
    typename T::Element source = T::make(1, 0);
    typename T::List list;
    list.add(source);
    source = T::make(2, 1);
    EXPECT_EQ(TestFixture::describe({{1, 0}}), TestFixture::describe(list));

    // Copy construction and assignment must each own their elements. Writes through get(0), which
    // returns a reference, change only the list written to.
    typename T::List copy(list);
    copy.get(0) = T::make(3, 1);
    copy.add(T::make(4, 0));
    typename T::List assigned;
    assigned = list;
    list.get(0) = T::make(5, 0);
    EXPECT_EQ(TestFixture::describe({{3, 1}, {4, 0}}), TestFixture::describe(copy));
    EXPECT_EQ(TestFixture::describe({{1, 0}}), TestFixture::describe(assigned));
    EXPECT_EQ(TestFixture::describe({{5, 0}}), TestFixture::describe(list));
}

TYPED_TEST(HtmlList, FindsContainsAndErasesByTheElementsEquality)
{
    using T = TypeParam;
    // Key 1 sits at positions 1 and 3, so find must report the first match and erase must remove
    // only that one.
    const std::vector<std::pair<int, int>> items = {{0, 0}, {1, 0}, {2, 0}, {1, 0}};
    const typename T::List list = TestFixture::listOf(items);
    struct Case
    {
        int key;
        int variant;
        bool found;
        uint32 position;
    };
    // The twin {1, 1} is found at position 1 only when == ignores the variant. Otherwise it is a
    // miss, like {3, 0}.
    const Case cases[] = {
        {0, 0, true, 0},  {1, 0, true, 1}, {2, 0, true, 2}, {1, 1, T::twinsEqual, T::twinsEqual ? 1u : 0u},
        {3, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(T::describe(T::make(c.key, c.variant)));
        const typename T::Element probe = T::make(c.key, c.variant);
        // Starts at 9 to show that find writes the index on a miss too: the expected position for
        // a miss is 0.
        typename T::List::INDEX found(9);
        EXPECT_EQ(c.found, list.find(probe, found));
        EXPECT_EQ(c.position, found.index);
        EXPECT_EQ(c.found, list.contains(probe));

        // erase removes the first equal element only.
        std::vector<std::pair<int, int>> left = items;
        if (c.found)
        {
            left.erase(left.begin() + c.position);
        }
        typename T::List changed(list);
        EXPECT_EQ(c.found, changed.erase(probe));
        EXPECT_EQ(TestFixture::describe(left), TestFixture::describe(changed));
    }
    typename T::List::INDEX found;
    // With a start index of 2, the search skips the {1, 0} at position 1 and finds the one at 3.
    EXPECT_TRUE(list.find(T::make(1, 0), typename T::List::INDEX(2), found));
    EXPECT_EQ(3u, found.index);
}

TYPED_TEST(HtmlList, UniqueKeepsTheFirstOfEachEqualGroup)
{
    using T = TypeParam;
    // Equal elements need not be adjacent. With twins equal, keys 0, 1, 2 keep their first entries
    // {0,0}, {1,1}, {2,1}. Otherwise only the second {0,0}, at position 4, is dropped.
    typename T::List list = TestFixture::listOf({{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0, 0}, {2, 1}});
    list.unique();
    if (T::twinsEqual)
    {
        EXPECT_EQ(TestFixture::describe({{0, 0}, {1, 1}, {2, 1}}), TestFixture::describe(list));
    }
    else
    {
        EXPECT_EQ(TestFixture::describe({{0, 0}, {1, 1}, {0, 1}, {1, 0}, {2, 1}}), TestFixture::describe(list));
    }
}

TYPED_TEST(HtmlList, SortsByTheElementsLess)
{
    using T = TypeParam;
    // Keys are all distinct, so the sorted order is fixed and each element keeps the variant it
    // was created with.
    typename T::List list = TestFixture::listOf({{3, 0}, {1, 1}, {4, 0}, {0, 1}, {2, 0}});
    list.sort();
    EXPECT_EQ(TestFixture::describe({{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}}), TestFixture::describe(list));
}

TYPED_TEST(HtmlList, ComparesListsElementByElement)
{
    using T = TypeParam;
    const typename T::List list = TestFixture::listOf({{0, 0}, {1, 0}});
    struct Case
    {
        std::vector<std::pair<int, int>> other;
        bool equal;
    };
    // Covers same elements in the same order, twins in place of elements, reversed order, shorter,
    // longer and empty lists.
    const Case cases[] = {
        {{{0, 0}, {1, 0}}, true},
        {{{0, 1}, {1, 1}}, T::twinsEqual},
        {{{0, 0}, {1, 1}}, T::twinsEqual},
        {{{1, 0}, {0, 0}}, false},
        {{{0, 0}}, false},
        {{{0, 0}, {1, 0}, {1, 0}}, false},
        {{}, false},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        SCOPED_TRACE(i);
        const typename T::List other = TestFixture::listOf(cases[i].other);
        // Checks both operand orders and != as the exact negation of ==.
        EXPECT_EQ(cases[i].equal, list == other);
        EXPECT_EQ(cases[i].equal, other == list);
        EXPECT_EQ(!cases[i].equal, list != other);
        EXPECT_EQ(!cases[i].equal, other != list);
    }
}
