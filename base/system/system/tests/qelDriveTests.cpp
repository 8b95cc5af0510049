// Drives as values and the two lists of drives.

#include "qelDrive.h"
#include "qelListDrive.h"
#include "qelListDrivePtr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

using namespace QELLIB;

// Compile-time checks of the shapes the lists rely on: qelDrive has a virtual destructor, indexing
// one list yields a drive reference and the other a pointer reference, and the two lists do not
// share an INDEX type.
static_assert(std::has_virtual_destructor<qelDrive>::value, "drives are destroyed through their base");
static_assert(std::is_same<qelDrive&, decltype(std::declval<qelListDrive&>()[0])>::value, "drives by value");
static_assert(std::is_same<qelDrive*&, decltype(std::declval<qelListDrivePtr&>()[0])>::value, "drive pointers");
static_assert(!std::is_same<qelListDrive::INDEX, qelListDrivePtr::INDEX>::value, "each list has its own INDEX");

TEST(qelDrive, HoldsLetterNameAndType)
{
    const qelDrive blank;
    EXPECT_EQ('A', blank.getLetter());
    EXPECT_STREQ("", blank.getName());
    EXPECT_EQ(qelDriveType::Unknown, blank.getType());

    qelDrive drive('C', "System", qelDriveType::Fixed);
    EXPECT_EQ('C', drive.getLetter());
    EXPECT_STREQ("System", drive.getName());
    EXPECT_EQ(qelDriveType::Fixed, drive.getType());

    drive.setLetter('D');
    drive.setName("Disc");
    drive.setType(qelDriveType::CdRom);
    EXPECT_EQ('D', drive.getLetter());
    EXPECT_STREQ("Disc", drive.getName());
    EXPECT_EQ(qelDriveType::CdRom, drive.getType());
    drive.setName(nullptr);
    EXPECT_STREQ("", drive.getName());
    // The constructor treats a null name the same way setName does.
    EXPECT_STREQ("", qelDrive('E', nullptr, qelDriveType::Remote).getName());
}

TEST(qelDrive, CopiesAreDeep)
{
    // A writable array, so the test can change the caller's text after handing it to the drive.
    char name[] = "Backup";
    qelDrive original('E', name, qelDriveType::Removable);
    name[0] = 'X'; // the drive keeps its own text
    EXPECT_STREQ("Backup", original.getName());

    // After the copy, renaming the original must not reach the copy, whose name is its own.
    qelDrive copy(original);
    original.setName("Changed");
    EXPECT_STREQ("Backup", copy.getName());
    EXPECT_EQ('E', copy.getLetter());
    EXPECT_EQ(qelDriveType::Removable, copy.getType());

    qelDrive assigned;
    assigned = original;
    original.setName("Again");
    EXPECT_STREQ("Changed", assigned.getName());
    EXPECT_EQ(qelDriveType::Removable, assigned.getType());
    // Assigning a drive to itself through a reference must leave its name intact.
    const qelDrive& self = assigned;
    assigned = self;
    EXPECT_STREQ("Changed", assigned.getName());
}

TEST(qelDrive, ComparesByLetterAlone)
{
    struct Case
    {
        qelDrive a;
        qelDrive b;
        bool equal;
        bool less;
    };
    // Each case gives the expected equality and a<b. In the first case the name and kind differ,
    // so only the letter decides. 'Z' (90) before 'a' (97) shows the order is by byte, not
    // case-folded.
    const Case cases[] = {
        {qelDrive('C', "System", qelDriveType::Fixed), qelDrive('C', "Other", qelDriveType::Remote), true, false},
        {qelDrive('C', "", qelDriveType::Fixed), qelDrive('D', "", qelDriveType::Fixed), false, true},
        {qelDrive('D', "", qelDriveType::Fixed), qelDrive('C', "", qelDriveType::Fixed), false, false},
        {qelDrive('Z', "", qelDriveType::Fixed), qelDrive('a', "", qelDriveType::Fixed), false, true},
        // Letters compare as signed characters: a byte above 0x7F comes first.
        {qelDrive('\x80', "", qelDriveType::Fixed), qelDrive('A', "", qelDriveType::Fixed), false, true},
        {qelDrive('A', "", qelDriveType::Fixed), qelDrive('\xFF', "", qelDriveType::Fixed), false, false},
    };
    for (const Case& c : cases)
    {
        // Labels each case by its two letters, so a failure shows which pair broke.
        SCOPED_TRACE(std::string(1, c.a.getLetter()) + " vs " + std::string(1, c.b.getLetter()));
        EXPECT_EQ(c.equal, c.a == c.b);
        // != is checked against the same expectation to show it is the exact negation of ==.
        EXPECT_EQ(!c.equal, c.a != c.b);
        EXPECT_EQ(c.less, c.a < c.b);
    }
}

TEST(qelListDrive, FindsAndSortsByLetter)
{
    qelListDrive drives;
    drives.add(qelDrive('E', "Data", qelDriveType::Fixed));
    drives.add(qelDrive('C', "System", qelDriveType::Fixed));
    drives.add(qelDrive('D', "", qelDriveType::CdRom));
    // The probe's name and kind differ from the stored drive, so this passes only because contains
    // compares letters.
    EXPECT_TRUE(drives.contains(qelDrive('D', "whatever", qelDriveType::Unknown)));
    EXPECT_FALSE(drives.contains(qelDrive('F', "Data", qelDriveType::Fixed)));
    qelListDrive::INDEX found;
    ASSERT_TRUE(drives.find(qelDrive('C', "", qelDriveType::Unknown), found));
    // Index 1 is the order of adding, since the list is not yet sorted.
    EXPECT_EQ(1u, found.index);
    EXPECT_STREQ("System", drives[found.index].getName());

    // sort() uses qelDrive's operator<, so the list ends up C, D, E; the name staying with E shows
    // whole drives move, not just their letters.
    drives.sort();
    ASSERT_EQ(3u, drives.size());
    EXPECT_EQ('C', drives[0].getLetter());
    EXPECT_EQ('D', drives[1].getLetter());
    EXPECT_EQ('E', drives[2].getLetter());
    EXPECT_STREQ("Data", drives[2].getName());

    // Copies of the list are deep; equality of lists is letter by letter.
    qelListDrive copy(drives);
    drives[0].setName("Renamed");
    EXPECT_STREQ("System", copy[0].getName());
    // Still equal despite the rename, since list equality compares letters only.
    EXPECT_TRUE(copy == drives);
    // erase matches by letter too, removing D even though the probe's kind is Unknown.
    EXPECT_TRUE(drives.erase(qelDrive('D', "", qelDriveType::Unknown)));
    EXPECT_TRUE(copy != drives);
}

TEST(qelListDrivePtr, HoldsPointersItNeverOwns)
{
    qelDrive c('C', "System", qelDriveType::Fixed);
    qelDrive sameLetter('C', "Twin", qelDriveType::Fixed);
    {
        // Created inside a block so both lists are destroyed before the check after it.
        qelListDrivePtr pointers;
        pointers.add(&c);
        EXPECT_TRUE(pointers.contains(&c));
        // Identity, not the letter.
        EXPECT_FALSE(pointers.contains(&sameLetter));
        qelListDrivePtr copy(pointers);
        // The copied list holds the same address, not a copy of the drive.
        EXPECT_EQ(&c, copy[0]);
    }
    // The lists are gone; the drives are untouched.
    EXPECT_STREQ("System", c.getName());
}
