// Points, sizes, icons and the library-wide functions. Versions are in qelVersionTests.cpp.

#include "qelGlobal.h"
#include "qelIcon.h"
#include "qelPoint.h"
#include "qelSize.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
// Read by this program's own static initialisation, which runs after qelBase has loaded.
const bool gNullIconReadyAtLoad =
    std::string(qelIcon::NullIcon.getFileContainer()).empty() && qelIcon::NullIcon.getIndex() == 0;
} // namespace

// The getters are non-const and the numbers unsigned 32-bit, as callers are compiled against.
static_assert(std::is_same<decltype(&qelPoint::getX), uint32 (qelPoint::*)()>::value, "non-const uint32 getX");
// Each getter's full type is spelled out, so a change to its constness or return width fails the
// build here.
static_assert(std::is_same<decltype(&qelPoint::getY), uint32 (qelPoint::*)()>::value, "non-const uint32 getY");
static_assert(std::is_same<decltype(&qelSize::getWidth), uint32 (qelSize::*)()>::value, "non-const getWidth");
static_assert(std::is_same<decltype(&qelSize::getHeight), uint32 (qelSize::*)()>::value, "non-const getHeight");
static_assert(std::is_same<decltype(&qelIcon::getIndex), uint16 (qelIcon::*)() const>::value, "uint16 index");
// qelPtrToULong is a non-static member and needs an object; getQelLibVersion is static and is
// called through the class.
static_assert(std::is_same<decltype(&qelGlobal::qelPtrToULong), uint32 (qelGlobal::*)(const void*)>::value,
              "an ordinary member returning uint32");
static_assert(std::is_same<decltype(&qelGlobal::getQelLibVersion), qelVersion (*)()>::value, "static");
// The slot test below counts on the two destructor entries that come before the other virtual
// functions.
static_assert(std::has_virtual_destructor<qelPoint>::value && std::has_virtual_destructor<qelSize>::value &&
                  std::has_virtual_destructor<qelIcon>::value && std::has_virtual_destructor<qelGlobal>::value,
              "every value type is destroyed through a virtual destructor");

TEST(qelPointAndSize, KeepTheirNumbersThroughCopiesAndAssignment)
{
    struct Case
    {
        uint32 a;
        uint32 b;
    };
    // The cases reach both ends of the uint32 range in each position, so narrowing or swapping the
    // two numbers shows as a mismatch.
    const Case cases[] = {{0, 0}, {1, 2}, {MAX_UINT32, 0}, {0, MAX_UINT32}, {MAX_UINT32, MAX_UINT32 - 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        qelPoint point(c.a, c.b);
        EXPECT_EQ(c.a, point.getX());
        EXPECT_EQ(c.b, point.getY());
        qelPoint pointCopy(point);
        EXPECT_EQ(c.a, pointCopy.getX());
        EXPECT_EQ(c.b, pointCopy.getY());
        qelPoint pointAssigned(7, 8);
        // Assignment must return the object assigned to, checked by address.
        EXPECT_EQ(&pointAssigned, &(pointAssigned = point));
        EXPECT_EQ(c.a, pointAssigned.getX());
        EXPECT_EQ(c.b, pointAssigned.getY());

        qelSize size(c.a, c.b);
        EXPECT_EQ(c.a, size.getWidth());
        EXPECT_EQ(c.b, size.getHeight());
        qelSize sizeCopy(size);
        EXPECT_EQ(c.a, sizeCopy.getWidth());
        EXPECT_EQ(c.b, sizeCopy.getHeight());
        qelSize sizeAssigned(7, 8);
        EXPECT_EQ(&sizeAssigned, &(sizeAssigned = size));
        EXPECT_EQ(c.a, sizeAssigned.getWidth());
        EXPECT_EQ(c.b, sizeAssigned.getHeight());
    }

    // Default construction gives zero for both numbers.
    qelPoint origin;
    EXPECT_EQ(0U, origin.getX());
    EXPECT_EQ(0U, origin.getY());
    qelSize empty;
    EXPECT_EQ(0U, empty.getWidth());
    EXPECT_EQ(0U, empty.getHeight());

    // Self-assignment through a const alias must leave both numbers unchanged.
    qelPoint self(3, 4);
    const qelPoint& alias = self;
    self = alias;
    EXPECT_EQ(3U, self.getX());
    EXPECT_EQ(4U, self.getY());
}

TEST(qelIcon, StoresPathAndIndexAndCopiesThePathDeeply)
{
    // MAX_UINT16 checks that the whole index range is kept. A null path reads back as the empty
    // string, and the index defaults to 0.
    qelIcon icon("C:\\icons\\app.dll", MAX_UINT16);
    EXPECT_STREQ("C:\\icons\\app.dll", icon.getFileContainer());
    EXPECT_EQ(MAX_UINT16, icon.getIndex());
    EXPECT_EQ(0, qelIcon("shell.dll").getIndex());
    EXPECT_STREQ("", qelIcon(nullptr).getFileContainer());
    EXPECT_STREQ("", qelIcon(nullptr, 3).getFileContainer());

    // The path is stored, never opened: a path that names nothing is kept as it is.
    qelIcon missing("no\\such\\folder\\x.ico", 1);
    EXPECT_STREQ("no\\such\\folder\\x.ico", missing.getFileContainer());

    qelIcon copy(icon);
    // Different addresses show that the copy holds its own path buffer rather than sharing the
    // source's.
    EXPECT_NE(icon.getFileContainer(), copy.getFileContainer());
    qelIcon assigned("other.dll", 1);
    EXPECT_EQ(&assigned, &(assigned = icon));
    EXPECT_NE(icon.getFileContainer(), assigned.getFileContainer());
    // Replacing the source afterwards must leave the copy and the assigned icon with the old path
    // and index.
    icon = qelIcon("changed.dll", 5);
    EXPECT_STREQ("C:\\icons\\app.dll", copy.getFileContainer());
    EXPECT_EQ(MAX_UINT16, copy.getIndex());
    EXPECT_STREQ("C:\\icons\\app.dll", assigned.getFileContainer());
    EXPECT_EQ(MAX_UINT16, assigned.getIndex());

    const qelIcon& alias = assigned;
    // Self-assignment through an alias must keep both the path and the index.
    assigned = alias;
    EXPECT_STREQ("C:\\icons\\app.dll", assigned.getFileContainer());
    EXPECT_EQ(MAX_UINT16, assigned.getIndex());
}

TEST(qelIcon, ComparesByPathThenIndex)
{
    struct Case
    {
        const char* leftPath;
        uint16 leftIndex;
        const char* rightPath;
        uint16 rightIndex;
        int order; // -1 left first, 0 equal, 1 right first
    };
    const Case cases[] = {
        {"a.dll", 2, "b.dll", 0, -1}, // the path decides before the index
        {"b.dll", 0, "a.dll", 2, 1},
        {"a.dll", 1, "a.dll", 2, -1},
        {"a.dll", 2, "a.dll", 1, 1},
        {"a.dll", 2, "a.dll", 2, 0},
        {"a.dll", 2, "A.dll", 2, 1}, // case-sensitive, byte order
        {"a", 9, "ab", 0, -1},       // a prefix comes first
        {"", MAX_UINT16, "a", 0, -1},
        {"\x80.dll", 0, "z.dll", 0, 1}, // bytes above 0x7F order after ASCII
        {"x.ico", 0, "x.ico", MAX_UINT16, -1},
        {"", 0, "", 0, 0},
    };
    // Each row is checked against all six operators, so they must agree on one order: path first,
    // compared byte by byte, then index. The 0x80 row needs the bytes compared as unsigned values.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.leftPath) + "," + std::to_string(c.leftIndex) + " vs " + c.rightPath + "," +
                     std::to_string(c.rightIndex));
        const qelIcon left(c.leftPath, c.leftIndex);
        const qelIcon right(c.rightPath, c.rightIndex);
        EXPECT_EQ(c.order == 0, left == right);
        EXPECT_EQ(c.order != 0, left != right);
        EXPECT_EQ(c.order < 0, left < right);
        EXPECT_EQ(c.order <= 0, left <= right);
        EXPECT_EQ(c.order > 0, left > right);
        EXPECT_EQ(c.order >= 0, left >= right);
    }
}

TEST(qelIcon, NullIconIsTheEmptyPathWithIndexZero)
{
    // The flag was computed during this program's static initialisation, before main, so it shows
    // NullIcon was already set up when static objects could read it.
    EXPECT_TRUE(gNullIconReadyAtLoad);
    EXPECT_STREQ("", qelIcon::NullIcon.getFileContainer());
    EXPECT_EQ(0, qelIcon::NullIcon.getIndex());
    // NullIcon equals icons made from an empty or null path with the default index. It differs
    // once the index or path changes, and it sorts before the empty path with index 1.
    EXPECT_TRUE(qelIcon::NullIcon == qelIcon(""));
    EXPECT_TRUE(qelIcon::NullIcon == qelIcon(nullptr));
    EXPECT_TRUE(qelIcon::NullIcon != qelIcon("", 1));
    EXPECT_TRUE(qelIcon::NullIcon != qelIcon("a.dll"));
    EXPECT_TRUE(qelIcon::NullIcon < qelIcon("", 1));
}

TEST(qelGlobal, PointerToNumberKeepsTheLowThirtyTwoBits)
{
    // Without 64-bit pointers the wide addresses in the cases could not be formed.
    static_assert(sizeof(void*) == 8, "the truncation cases need 64-bit pointers");
    struct Case
    {
        std::uint64_t address;
        uint32 expected;
    };
    // Only the low 32 bits survive: 0x123456789ABCDEF0 gives 0x9ABCDEF0, and any multiple of 2^32
    // gives 0.
    const Case cases[] = {
        {0, 0},
        {5, 5},
        {(1ULL << 32) + 5, 5},
        {0xFFFFFFFFULL, 0xFFFFFFFFU},
        {0x100000000ULL, 0},
        {0xFFFFFFFF00000000ULL, 0},
        {0x123456789ABCDEF0ULL, 0x9ABCDEF0U},
        {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFU},
    };
    qelGlobal global;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        const void* pointer = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(c.address));
        EXPECT_EQ(c.expected, global.qelPtrToULong(pointer));
    }

    const int local = 0;
    // A real stack address must give the same low 32 bits as casting it directly.
    EXPECT_EQ(static_cast<uint32>(reinterpret_cast<std::uintptr_t>(&local)), global.qelPtrToULong(&local));
}

TEST(qelGlobal, ReportsTheLibraryVersion)
{
    const qelVersion version = qelGlobal::getQelLibVersion();
    EXPECT_EQ(2, version.getMajor());
    EXPECT_EQ(0, version.getMinor());
    EXPECT_EQ(0, version.getPatch());
    EXPECT_EQ(437, version.getBuild());
    EXPECT_TRUE(version.getFlags() == qelVersion::Flags::All);
    EXPECT_STREQ("2.0.0.437", version.toString().c_str());
    EXPECT_TRUE(version == qelVersion(2, 0, 0, 437));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Built only for x86-64 with GCC or Clang. An expected -1 marks a member that is not virtual, so
// making one of them virtual or reordering the two icon getters fails here.
TEST(qelValueTypes, VirtualOrder)
{
    using qeltest::slotOf;
    // After the two destructor entries; everything else is non-virtual.
    EXPECT_EQ(2, slotOf(&qelIcon::getFileContainer));
    EXPECT_EQ(3, slotOf(&qelIcon::getIndex));
    EXPECT_EQ(-1, slotOf(&qelIcon::operator==));
    EXPECT_EQ(-1, slotOf(&qelIcon::operator<));
    EXPECT_EQ(-1, slotOf(&qelPoint::getX));
    EXPECT_EQ(-1, slotOf(&qelPoint::getY));
    EXPECT_EQ(-1, slotOf(&qelSize::getWidth));
    EXPECT_EQ(-1, slotOf(&qelSize::getHeight));
    EXPECT_EQ(-1, slotOf(&qelGlobal::qelPtrToULong));
}
#endif
