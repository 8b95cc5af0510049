/*
 * Checks that a file item's path is a deep copy and that copying a qelFile object never shares its
 * open handle, using real files in a temporary folder. A qelFile copy or assignment takes the path
 * but starts closed at position 0 in mode READ, while the source keeps its own handle, mode and
 * position. Assignment also closes any file the target had open, and assigning an object to itself
 * changes nothing. The unheld probe checks for leftover handles by trying to open a file both for
 * reading and for writing.
 */
#include "qelFile.h"
#include "qelFileItem.h"
#include "qelFolder.h"
#include "qelPlatformFs.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace QELLIB;

namespace
{
// The base alone: exists is for each kind of item to say.
class PlainItem : public qelFileItem
{
public:
    using qelFileItem::qelFileItem;
    bool exists() override { return false; }
};

TEST(qelFileItem, PathIsKeptAndCopiedDeeply)
{
    PlainItem empty;
    EXPECT_STREQ("", empty.getPath());
    // A null path is stored as an empty string.
    PlainItem none(nullptr);
    EXPECT_STREQ("", none.getPath());

    PlainItem item("C:\\data\\a.txt");
    EXPECT_STREQ("C:\\data\\a.txt", item.getPath());
    PlainItem copy(item);
    PlainItem assigned;
    assigned = item;
    // Changing the original afterwards shows that the copy and the assigned item each hold their
    // own path.
    item.setPath("C:\\other");
    EXPECT_STREQ("C:\\other", item.getPath());
    EXPECT_STREQ("C:\\data\\a.txt", copy.getPath());
    EXPECT_STREQ("C:\\data\\a.txt", assigned.getPath());
    item.setPath(nullptr);
    EXPECT_STREQ("", item.getPath());

    // qelFolder is checked the same way, so the deep copy also holds for a derived class.
    qelFolder folder("C:\\tmp");
    qelFolder folderCopy(folder);
    qelFolder folderAssigned;
    folderAssigned = folder;
    folder.setPath("C:\\x");
    EXPECT_STREQ("C:\\tmp", folderCopy.getPath());
    EXPECT_STREQ("C:\\tmp", folderAssigned.getPath());
}

class qelFileCopies : public testing::Test
{
protected:
    // Writes the bytes under the temporary folder and returns the path in the library's form,
    // which qelFile and platform calls expect.
    std::string makeFile(const std::string& name, const std::string& bytes)
    {
        EXPECT_TRUE(qeltest::writeFileBytes(mDir.file(name), bytes)) << name;
        return platform::fs::toLibraryPath(mDir.file(name));
    }

    std::string contents(const std::string& name) const
    {
        std::string bytes;
        EXPECT_TRUE(qeltest::readFileBytes(mDir.file(name), bytes)) << name;
        return bytes;
    }

    // True when no handle holds the file: a READ open is refused beside any handle that writes,
    // a WRITE open beside any that reads.
    static bool unheld(const std::string& path)
    {
        qelFile probe(path.c_str());
        return probe.open(qelFile::READ) && probe.open(qelFile::WRITE);
    }

    static std::string readString(qelFile& file, uint32 count)
    {
        std::string bytes(count, '\0');
        // The buffer is made count bytes long, then cut to what read returned. For example, a
        // closed file returns 0 bytes, which gives "".
        bytes.resize(file.read(reinterpret_cast<uint8*>(&bytes[0]), count));
        return bytes;
    }

    qeltest::TempDir mDir;
};

TEST_F(qelFileCopies, CopyOfAnOpenFileIsClosedAndIndependent)
{
    const std::string path = makeFile("source.txt", "abcdef");
    qelFile source(path.c_str());
    ASSERT_TRUE(source.open(qelFile::READ));
    EXPECT_EQ("ab", readString(source, 2));
    {
        // The source is open at position 2 when the copy is made; the copy must not take that
        // handle or its position.
        qelFile copy(source);
        EXPECT_STREQ(path.c_str(), copy.getPath());
        EXPECT_FALSE(copy.isOpened());
        EXPECT_EQ(qelFile::READ, copy.getMode());
        EXPECT_EQ(0u, copy.getPosition());
        EXPECT_EQ(0u, readString(copy, 2).size());

        // The copy opens a handle of its own (READ shares reading), then closes it.
        ASSERT_TRUE(copy.open(qelFile::READ));
        // The copy reads from offset 0 while the source stays at 2 and then goes on with "cd". So
        // the two handles move separately, and closing the copy leaves the source open.
        EXPECT_EQ("abc", readString(copy, 3));
        copy.close();
        EXPECT_TRUE(source.isOpened());
        EXPECT_EQ("cd", readString(source, 2));
        // The copy is left open on purpose, so its destructor must close it; the unheld check at
        // the end shows that it did.
        ASSERT_TRUE(copy.open(qelFile::READ));
    } // the copy goes with its handle open
    EXPECT_TRUE(source.isOpened());
    // The source is at 4 after reading "ab" and "cd", so the copy's reads never moved it.
    EXPECT_EQ(4u, source.getPosition());
    EXPECT_EQ("ef", readString(source, 2));
    source.close();
    EXPECT_TRUE(unheld(path));
}

TEST_F(qelFileCopies, AssignmentClosesTheTargetsOwnFileAndCopiesThePath)
{
    struct Side
    {
        bool open;
        qelFile::ACCESS_MODE mode;
    };
    const Side closed = {false, qelFile::READ};
    const Side reading = {true, qelFile::READ};
    const Side writing = {true, qelFile::WRITE};
    const Side both = {true, qelFile::READ_WRITE};
    struct Case
    {
        Side target;
        Side source;
    };
    // The cases mix closed and open targets and sources in different modes. Every case must end
    // with the target closed, in mode READ, on the source's path.
    const Case cases[] = {
        {closed, closed}, {closed, reading}, {reading, closed}, {reading, writing}, {writing, reading}, {both, both},
    };
    const std::string targetPath = makeFile("target.txt", "target");
    const std::string sourcePath = makeFile("source.txt", "source");
    for (const Case& c : cases)
    {
        qelFile target(targetPath.c_str());
        qelFile source(sourcePath.c_str());
        if (c.target.open)
        {
            ASSERT_TRUE(target.open(c.target.mode));
            // Positions 2 and 3 differ, so a target that took the source's position would show it.
            ASSERT_TRUE(target.setPosition(2));
        }
        if (c.source.open)
        {
            ASSERT_TRUE(source.open(c.source.mode));
            ASSERT_TRUE(source.setPosition(3));
        }

        qelFile& result = (target = source);
        EXPECT_EQ(&target, &result);
        EXPECT_STREQ(sourcePath.c_str(), target.getPath());
        EXPECT_FALSE(target.isOpened());
        EXPECT_EQ(qelFile::READ, target.getMode());
        EXPECT_TRUE(unheld(targetPath)) << "the target's old handle was not closed";

        // The source keeps its handle, mode and position; the target never uses it.
        EXPECT_EQ(c.source.open, source.isOpened());
        EXPECT_EQ(c.source.mode, source.getMode());
        if (c.source.open)
        {
            EXPECT_EQ(3u, source.getPosition());
            // Closing the target after the assignment must leave the source's handle and position
            // as they were. The failed probe then shows that the source still holds its file.
            target.close();
            EXPECT_TRUE(source.isOpened());
            EXPECT_EQ(3u, source.getPosition());
            EXPECT_FALSE(unheld(sourcePath));
        }
    }
    // Nothing is written in any case, so both files keep their first contents.
    EXPECT_EQ("target", contents("target.txt"));
    EXPECT_EQ("source", contents("source.txt"));
}

TEST_F(qelFileCopies, SelfAssignmentChangesNothing)
{
    const std::string path = makeFile("self.txt", "abcdef");
    qelFile file(path.c_str());
    ASSERT_TRUE(file.open(qelFile::READ_WRITE));
    ASSERT_TRUE(file.setPosition(3));
    const qelFile& same = file;
    // Self-assignment must not close the handle; the position stays at 3, so the next read gives
    // "def".
    file = same;
    EXPECT_TRUE(file.isOpened());
    EXPECT_EQ(qelFile::READ_WRITE, file.getMode());
    EXPECT_STREQ(path.c_str(), file.getPath());
    EXPECT_EQ(3u, file.getPosition());
    EXPECT_EQ("def", readString(file, 3));
}
} // namespace
