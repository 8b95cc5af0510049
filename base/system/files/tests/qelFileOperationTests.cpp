// createFile, createFolder, rename and the shell file operation.

#include "qelFileOperationTests.h"
#include "qelFiles.h"
#include "qelPlatformShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace qeltest;

namespace
{
// ---------------------------------------------------------------------------------------------
// createFile

class CreateFileTest : public FileOperationFixture
{
};

// The sizes sit one below, at and one above 1024 and 102400, and 103425 is 102400 + 1025, so
// lengths that are exact multiples of 1024 and lengths with a remainder are both created and read
// back.
TEST_F(CreateFileTest, SizesAcrossTheBlockSizes)
{
    for (uint32 size : {0u, 1u, 1023u, 1024u, 1025u, 102399u, 102400u, 103425u, 250000u})
    {
        SCOPED_TRACE(size);
        const std::string name = "f" + std::to_string(size);
        EXPECT_TRUE(qelFiles::createFile(lib(name).c_str(), size));
        // The new file must hold exactly size zero bytes; for size 0 that is the empty string.
        EXPECT_EQ(std::string(size, '\0'), read(name));
    }
    // Creating files records nothing, unlike the deletions and copies whose progress and cancel
    // checks the fixture records.
    EXPECT_EQ(Recording{}, events());
}

TEST_F(CreateFileTest, ExistingFileIsLeftAlone)
{
    ASSERT_TRUE(write("a", "keep"));
    // An existing name makes createFile return false, and the file keeps its length and content.
    EXPECT_FALSE(qelFiles::createFile(lib("a").c_str(), 10));
    EXPECT_EQ("keep", read("a"));
}

// Held open for writing without read sharing, the file does not read as existing; it must still
// not be emptied.
TEST_F(CreateFileTest, ExistingFileThatCannotBeReadIsLeftAlone)
{
    ASSERT_TRUE(write("a", "keep"));
    // The handle allows only write sharing, so the file cannot be opened for reading while the
    // holder lives.
    HeldFile holder(lib("a"), platform::fs::GENERIC_WRITE, platform::fs::FILE_SHARE_WRITE);
    ASSERT_TRUE(holder.held());
    // This precondition is what the test hinges on: the existence check reports false, so a create
    // guided by that check alone would empty the file, and the next lines expect a refusal
    // instead.
    ASSERT_FALSE(qelFiles::fileExists(lib("a").c_str()));
    EXPECT_FALSE(qelFiles::createFile(lib("a").c_str(), 10));
    EXPECT_EQ("keep", read("a"));
}

TEST_F(CreateFileTest, FailuresCreateNothing)
{
    ASSERT_TRUE(makeFolder("folder"));
    // Paths given to qelFiles take backslash separators, while the fixture helpers take slashes;
    // here the parent is missing, and createFile does not make it.
    EXPECT_FALSE(qelFiles::createFile(lib("none\\a").c_str(), 10));
    EXPECT_FALSE(qelFiles::createFile(lib("folder").c_str(), 10));
    // An empty path fails.
    EXPECT_FALSE(qelFiles::createFile("", 10));
    // The missing parent from the first call was not created as a side effect.
    EXPECT_FALSE(exists("none"));
    // A folder in the file's place stays a folder.
    EXPECT_TRUE(isFolder("folder"));
}

// ---------------------------------------------------------------------------------------------
// createFolder

class CreateFolderTest : public FileOperationFixture
{
};

TEST_F(CreateFolderTest, MissingParentsAreCreated)
{
    // All three levels are made in one call.
    EXPECT_TRUE(qelFiles::createFolder(lib("a\\b\\c").c_str()));
    EXPECT_TRUE(isFolder("a/b/c"));
    // Again: it exists.
    EXPECT_TRUE(qelFiles::createFolder(lib("a\\b\\c").c_str()));
    // A trailing separator and doubled ones change nothing.
    EXPECT_TRUE(qelFiles::createFolder(lib("x\\\\y\\").c_str()));
    // The literal is x, two backslashes, y and one trailing backslash, and it yields just x/y.
    EXPECT_TRUE(isFolder("x/y"));
}

TEST_F(CreateFolderTest, Failures)
{
    ASSERT_TRUE(write("file", "x"));
    // An empty path fails.
    EXPECT_FALSE(qelFiles::createFolder(""));
    // A file in the place of the folder is not replaced.
    EXPECT_FALSE(qelFiles::createFolder(lib("file").c_str()));
    // A file in the place of a parent blocks the path below it.
    EXPECT_FALSE(qelFiles::createFolder(lib("file\\sub").c_str()));
    // No failed call touched the file's content.
    EXPECT_EQ("x", read("file"));
}

// A path that starts at the root keeps its leading separator in every parent: the parents are made
// from the root, not below the current folder.
TEST_F(CreateFolderTest, RootRelativePathCreatesParentsFromTheRoot)
{
    ASSERT_TRUE(makeFolder("cwd"));
    // A working directory longer than this buffer makes getcwd return null, and the assertion
    // stops the test before any change of directory.
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
    // With the working directory moved into cwd, a path that lost its leading separator would be
    // resolved below cwd, which the last check detects.
    ASSERT_EQ(0, chdir(native("cwd").c_str()));

    // "/tmp/qeltest.X/r/s/t" as "\tmp\qeltest.X\r\s\t".
    std::string rooted = native("r/s/t");
    // Turns the absolute native path into backslash form, so it starts with a backslash.
    for (char& c : rooted)
    {
        c = c == '/' ? '\\' : c;
    }
    // The result is kept and the old directory restored first, so no later check runs in the
    // changed directory.
    const bool created = qelFiles::createFolder(rooted.c_str());
    ASSERT_EQ(0, chdir(saved));

    EXPECT_TRUE(created);
    EXPECT_TRUE(isFolder("r/s/t"));
    // rmdir succeeds only on an empty folder, which proves nothing was made below cwd.
    EXPECT_EQ(0, rmdir(native("cwd").c_str())) << "something was made below the current folder";
}

// ---------------------------------------------------------------------------------------------
// rename

class RenameTest : public FileOperationFixture
{
};

TEST_F(RenameTest, NeverReplaces)
{
    ASSERT_TRUE(write("a", "A"));
    ASSERT_TRUE(write("b", "B"));
    ASSERT_TRUE(makeFolder("d"));
    // An existing file as target refuses the rename.
    EXPECT_FALSE(qelFiles::rename(lib("a").c_str(), lib("b").c_str()));
    // An existing folder as target is refused too; the source is not moved into it.
    EXPECT_FALSE(qelFiles::rename(lib("a").c_str(), lib("d").c_str()));
    // A missing source fails and creates nothing.
    EXPECT_FALSE(qelFiles::rename(lib("none").c_str(), lib("c").c_str()));
    EXPECT_EQ("A", read("a"));
    EXPECT_EQ("B", read("b"));

    // A rename can move a file into another folder under a new name.
    EXPECT_TRUE(qelFiles::rename(lib("a").c_str(), lib("d\\c").c_str()));
    EXPECT_FALSE(exists("a"));
    EXPECT_EQ("A", read("d/c"));
    // Folders rename as well, and their content goes with them.
    EXPECT_TRUE(qelFiles::rename(lib("d").c_str(), lib("e").c_str()));
    EXPECT_EQ("A", read("e/c"));
}

// ---------------------------------------------------------------------------------------------
// processFilesOperation, watched through the shell's confirmation hook

struct AskedFor
{
    // The operation code the shell was asked to run, such as FO_DELETE or FO_MOVE.
    uint32 function;
    // The FOF_ flag bits of the request.
    uint16 flags;
    // The source list, split by parseList.
    std::vector<std::string> from;
    // The target list, split by parseList; empty for a delete.
    std::vector<std::string> to;
};

// Splits a list of NUL-terminated strings that ends with an empty string; for "a\0b\0\0" it yields
// {"a", "b"}, and a null pointer yields an empty vector.
std::vector<std::string> parseList(const char* list)
{
    std::vector<std::string> paths;
    while (list != nullptr && *list != '\0')
    {
        paths.push_back(list);
        // Steps past the string just copied and its terminator.
        list += paths.back().size() + 1;
    }
    return paths;
}

// Points the recycle bin into the temporary folder, removes any confirmation hook for the test,
// and restores both afterwards.
class ShellOperationTest : public FileOperationFixture
{
protected:
    void SetUp() override
    {
        FileOperationFixture::SetUp();
        // The recycle bin goes below the temporary folder, never the user's own.
        const char* data = std::getenv("XDG_DATA_HOME");
        // Unset and empty are told apart, so TearDown can unset the variable rather than set it
        // empty.
        mHadDataHome = data != nullptr;
        mDataHome = data != nullptr ? data : "";
        ASSERT_TRUE(makeFolder("data"));
        // The last argument 1 overwrites any value that is already set.
        setenv("XDG_DATA_HOME", native("data").c_str(), 1);
        // The previous hook is returned and kept for TearDown; with null installed, a request that
        // asks gets no answer.
        mPrevious = platform::shell::setConfirmationHook(nullptr);
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp.
        platform::shell::setConfirmationHook(mPrevious);
        if (mHadDataHome)
        {
            setenv("XDG_DATA_HOME", mDataHome.c_str(), 1);
        }
        else
        {
            unsetenv("XDG_DATA_HOME");
        }
        FileOperationFixture::TearDown();
    }

    // Every request that asks is written down and answered with answer.
    void hook(bool answer)
    {
        platform::shell::setConfirmationHook([this, answer](const platform::shell::FileOperation& operation) {
            // Each request is recorded with both lists split, and the recorded answer is returned.
            mAsked.push_back({operation.function, operation.flags, parseList(operation.from), parseList(operation.to)});
            return answer;
        });
    }

    static qelListString list(const std::vector<std::string>& paths)
    {
        qelListString result;
        for (const std::string& path : paths)
        {
            // Keeps the order of paths, which the request lists are compared against.
            result.add(qelString(path.c_str()));
        }
        return result;
    }

    // Every name and content below the temporary folder, the recycle bin left out.
    std::string snapshot(const std::string& folder = "")
    {
        std::string text;
        qelListString names;
        // The root is listed when folder is empty, otherwise the subfolder, so the function
        // recurses through the tree.
        qelFiles::getFiles(folder.empty() ? libRoot().c_str() : lib(folder).c_str(), names);
        for (uint32 i = 0; i < names.size(); ++i)
        {
            const std::string name = names[i].c_str();
            // data is skipped only at the top level; a folder named data further down is still
            // listed.
            if (name == "." || name == ".." || (folder.empty() && name == "data"))
            {
                continue;
            }
            const std::string path = folder.empty() ? name : folder + "/" + name;
            // Files appear as name=content; and folders as name/{...}; so a copy into d reads
            // "d/{a=A;b=B;};".
            text += name + (isFolder(path) ? "/{" + snapshot(path) + "}" : "=" + read(path)) + ";";
        }
        return text;
    }

    std::vector<AskedFor> mAsked;

private:
    platform::shell::ConfirmationHook mPrevious;
    bool mHadDataHome = false;
    std::string mDataHome;
};

// The flag values are tested as bit masks; a delete asks unless it holds FOF_NOCONFIRMATION.
TEST_F(ShellOperationTest, FlagTable)
{
    using namespace platform::shell;
    // For each flag: whether the delete asks the hook, and the flag bits expected in that request.
    const struct
    {
        qelFileOperationFlag::Enum flag;
        bool asks;
        uint16 flags;
    } cases[] = {
        {qelFileOperationFlag::DisplayProgress, false, FOF_NOERRORUI | FOF_NOCONFIRMATION},
        {qelFileOperationFlag::ShowErrors, false, FOF_NOCONFIRMATION},
        {qelFileOperationFlag::ShowConfirmation, true, FOF_NOERRORUI},
        {qelFileOperationFlag::Recycle, true, FOF_ALLOWUNDO},
    };
    // The files are written again on every pass, because the passes that do not ask delete them.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.flag));
        ASSERT_TRUE(write("a", "A"));
        ASSERT_TRUE(write("b", "B"));
        mAsked.clear();
        // The hook declines, so a pass that asks must leave both files.
        hook(false);
        // The null target is cast to pick the overload that takes a target list.
        const bool result = qelFiles::processFilesOperation(
            qelFileOperationType(qelFileOperationType::Delete), list({lib("a"), lib("b")}),
            static_cast<const qelListString*>(nullptr), qelFileOperationFlag(c.flag));
        if (c.asks)
        {
            // Declined: nothing changed.
            EXPECT_FALSE(result);
            // Both files go in one request.
            ASSERT_EQ(1u, mAsked.size());
            EXPECT_EQ(FO_DELETE, mAsked[0].function);
            EXPECT_EQ(c.flags, mAsked[0].flags);
            EXPECT_EQ((std::vector<std::string>{lib("a"), lib("b")}), mAsked[0].from);
            // A delete carries no targets.
            EXPECT_EQ(std::vector<std::string>{}, mAsked[0].to);
            EXPECT_TRUE(exists("a"));
            EXPECT_TRUE(exists("b"));
        }
        else
        {
            EXPECT_TRUE(result);
            // A flag with FOF_NOCONFIRMATION deletes without asking the hook.
            EXPECT_EQ(0u, mAsked.size());
            EXPECT_FALSE(exists("a"));
            EXPECT_FALSE(exists("b"));
        }
    }
}

TEST_F(ShellOperationTest, RecycleIsDeclinedWithoutAHook)
{
    ASSERT_TRUE(write("a", "A"));
    // The null pointer is cast to pick the overload that takes a single target.
    EXPECT_FALSE(qelFiles::processFilesOperation(qelFileOperationType(qelFileOperationType::Delete), list({lib("a")}),
                                                 static_cast<const char*>(nullptr),
                                                 qelFileOperationFlag(qelFileOperationFlag::Recycle)));
    EXPECT_EQ("A", read("a"));
}

TEST_F(ShellOperationTest, RecycleWithConsentMovesToTheTrash)
{
    ASSERT_TRUE(write("a", "A"));
    hook(true);
    EXPECT_TRUE(qelFiles::processFilesOperation(qelFileOperationType(qelFileOperationType::Delete), list({lib("a")}),
                                                static_cast<const char*>(nullptr),
                                                qelFileOperationFlag(qelFileOperationFlag::Recycle)));
    EXPECT_FALSE(exists("a"));
    // The trash lies below XDG_DATA_HOME in Trash/files, as the freedesktop trash layout has it.
    EXPECT_EQ("A", read("data/Trash/files/a"));
}

// Lists of the wrong shape are refused before the platform is called: nothing is asked, nothing
// changes, also where the platform would have gone ahead without asking.
TEST_F(ShellOperationTest, ListChecksRefuseWithoutCallingThePlatform)
{
    ASSERT_TRUE(write("a", "A"));
    ASSERT_TRUE(write("b", "B"));
    ASSERT_TRUE(makeFolder("d1"));
    ASSERT_TRUE(makeFolder("d2"));
    using Paths = std::vector<std::string>;
    const struct
    {
        const char* name;
        // An int, so that the unknown values 4 and -1 can be given as well.
        int type;
        Paths sources;
        // Tells a null target pointer apart from an empty list.
        bool hasTargets;
        Paths targets;
    } cases[] = {
        {"copy to two targets", qelFileOperationType::Copy, {lib("a")}, true, {lib("d1"), lib("d2")}},
        {"copy without targets", qelFileOperationType::Copy, {lib("a")}, false, {}},
        {"copy to an empty list", qelFileOperationType::Copy, {lib("a")}, true, {}},
        {"copy of nothing", qelFileOperationType::Copy, {}, true, {lib("d1")}},
        {"move to two targets", qelFileOperationType::Move, {lib("a")}, true, {lib("d1"), lib("d2")}},
        {"move without targets", qelFileOperationType::Move, {lib("a")}, false, {}},
        {"delete with a target", qelFileOperationType::Delete, {lib("a")}, true, {lib("d1")}},
        {"delete with an empty target list", qelFileOperationType::Delete, {lib("a")}, true, {}},
        {"rename to fewer targets", qelFileOperationType::Rename, {lib("a"), lib("b")}, true, {lib("c")}},
        {"rename to more targets", qelFileOperationType::Rename, {lib("a")}, true, {lib("c"), lib("e")}},
        {"rename without targets", qelFileOperationType::Rename, {lib("a")}, false, {}},
        {"rename of nothing", qelFileOperationType::Rename, {}, true, {}},
        {"unknown type", 4, {lib("a")}, true, {lib("d1")}},
        {"negative type", -1, {lib("a")}, false, {}},
    };
    // The hook consents, so any case that reached the platform would change files and be recorded.
    hook(true);
    const std::string before = snapshot();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qelListString targets = list(c.targets);
        // Each case is tried both with a flag that asks and with one that does not.
        for (int flag : {qelFileOperationFlag::DisplayProgress, qelFileOperationFlag::ShowConfirmation})
        {
            EXPECT_FALSE(qelFiles::processFilesOperation(qelFileOperationType(c.type), list(c.sources),
                                                         c.hasTargets ? &targets : nullptr,
                                                         qelFileOperationFlag(flag)));
        }
        // Checked after every case, so the case that changed something can be named.
        EXPECT_EQ(before, snapshot());
    }
    // Not one case reached the confirmation hook.
    EXPECT_EQ(0u, mAsked.size());
}

TEST_F(ShellOperationTest, CopyAndMoveIntoOneTarget)
{
    ASSERT_TRUE(write("a", "A"));
    ASSERT_TRUE(write("b", "B"));
    ASSERT_TRUE(makeFolder("d"));
    // A flag whose delete never asks, so these calls work without a hook.
    const qelFileOperationFlag quiet(qelFileOperationFlag::DisplayProgress);
    EXPECT_TRUE(qelFiles::processFilesOperation(qelFileOperationType(qelFileOperationType::Copy),
                                                list({lib("a"), lib("b")}), lib("d").c_str(), quiet));
    // The copy leaves the sources where they are.
    EXPECT_EQ("a=A;b=B;d/{a=A;b=B;};", snapshot());
    ASSERT_TRUE(makeFolder("e"));
    EXPECT_TRUE(qelFiles::processFilesOperation(qelFileOperationType(qelFileOperationType::Move), list({lib("d")}),
                                                lib("e").c_str(), quiet));
    // The folder moves whole into e and is gone from the top level.
    EXPECT_EQ("a=A;b=B;e/{d/{a=A;b=B;};};", snapshot());
}

// Several sources renamed at once run as a move to one target each.
TEST_F(ShellOperationTest, RenameOfSeveralSourcesIsAMoveToManyTargets)
{
    using namespace platform::shell;
    ASSERT_TRUE(write("a", "A"));
    ASSERT_TRUE(write("b", "B"));
    ASSERT_TRUE(write("c", "C"));
    // z already exists; with the hook's consent, the rename below replaces it.
    ASSERT_TRUE(write("z", "old"));
    hook(true);
    const qelListString targets = list({lib("x"), lib("y"), lib("z")});
    EXPECT_TRUE(qelFiles::processFilesOperation(qelFileOperationType(qelFileOperationType::Rename),
                                                list({lib("a"), lib("b"), lib("c")}), &targets,
                                                qelFileOperationFlag(qelFileOperationFlag::ShowConfirmation)));
    ASSERT_EQ(1u, mAsked.size());
    EXPECT_EQ(FO_MOVE, mAsked[0].function);
    // Several targets add FOF_MULTIDESTFILES, so each source goes to the target at the same
    // position.
    EXPECT_EQ(FOF_MULTIDESTFILES | FOF_NOERRORUI, mAsked[0].flags);
    EXPECT_EQ((std::vector<std::string>{lib("a"), lib("b"), lib("c")}), mAsked[0].from);
    EXPECT_EQ((std::vector<std::string>{lib("x"), lib("y"), lib("z")}), mAsked[0].to);
    // a, b and c went to x, y and z in order, and z's old content was replaced.
    EXPECT_EQ("x=A;y=B;z=C;", snapshot());

    // One source stays a rename.
    mAsked.clear();
    ASSERT_TRUE(write("q", "Q"));
    // The existing q is replaced again, here by a rename of one source.
    EXPECT_TRUE(qelFiles::processFilesOperation(qelFileOperationType(qelFileOperationType::Rename), list({lib("x")}),
                                                lib("q").c_str(),
                                                qelFileOperationFlag(qelFileOperationFlag::ShowConfirmation)));
    ASSERT_EQ(1u, mAsked.size());
    EXPECT_EQ(FO_RENAME, mAsked[0].function);
    EXPECT_EQ(FOF_NOERRORUI, mAsked[0].flags);
    EXPECT_EQ("q=A;y=B;z=C;", snapshot());
}

TEST_F(ShellOperationTest, DeclinedReplaceChangesNothing)
{
    ASSERT_TRUE(write("a", "A"));
    ASSERT_TRUE(makeFolder("d"));
    // The copy would replace d/a, so the hook is asked and declines.
    ASSERT_TRUE(write("d/a", "old"));
    hook(false);
    EXPECT_FALSE(qelFiles::processFilesOperation(qelFileOperationType(qelFileOperationType::Copy), list({lib("a")}),
                                                 lib("d").c_str(),
                                                 qelFileOperationFlag(qelFileOperationFlag::ShowConfirmation)));
    ASSERT_EQ(1u, mAsked.size());
    EXPECT_EQ(platform::shell::FO_COPY, mAsked[0].function);
    // The single target is the folder the source was to be copied into.
    EXPECT_EQ((std::vector<std::string>{lib("d")}), mAsked[0].to);
    // The declined replacement leaves both the source and the old file unchanged.
    EXPECT_EQ("a=A;d/{a=old;};", snapshot());
}
} // namespace
