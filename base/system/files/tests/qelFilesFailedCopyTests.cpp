// qelFiles copies and shell moves that fail part way (full disk, file-size limit, an unreadable
// source file): each takes back what it made, keeps what the target held, and leaves the source
// whole.
#include "qelFiles.h"
#include "qelPlatformFs.h"

#include "qelTestChild.h"
#include "qelTestTempDir.h"
// The fault-injecting child is shared with the platform layer's tests.
#include "qelTestFailingDisk.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
namespace disk = qeltest::failingdisk;

namespace
{
std::string lib(const std::string& native)
{
    return platform::fs::toLibraryPath(native);
}

// words[0] names the entry point: copyFolder, copyFile, or a shell "move" / "copy".
bool runFilesOperation(const disk::Request& request, const std::vector<std::string>& words)
{
    const std::string how = words.empty() ? std::string() : words[0];
    if (how == "copyFolder")
    {
        return qelFiles::copyFolder(lib(request.source).c_str(), lib(request.container).c_str());
    }
    if (how == "copyFile")
    {
        return qelFiles::copyFile(lib(request.source).c_str(), lib(request.container + "/" + request.name).c_str());
    }
    qelListString sources;
    sources.add(lib(request.source).c_str());
    const qelFileOperationType type(how == "move" ? qelFileOperationType::Move : qelFileOperationType::Copy);
    // Without ShowConfirmation a merge replaces without asking.
    return qelFiles::processFilesOperation(type, sources, lib(request.container).c_str(),
                                           qelFileOperationFlag(qelFileOperationFlag::DisplayProgress));
}
} // namespace

QEL_TEST_CHILD_ROLE(failingFilesCopy)
{
    return disk::runFailingTransfer(args, runFilesOperation);
}

TEST(qelFilesFailedCopy, TakesBackWhatItMadeAndKeepsTheSource)
{
    struct Case
    {
        const char* label;
        disk::Fault fault;
        const char* how;
        bool folder; // the nested tree, else its one big file
        bool merge;  // into a target folder of the same name with content of its own
    };
    const disk::Fault full = disk::Fault::FullDisk;
    const disk::Fault limit = disk::Fault::FileSizeLimit;
    const Case cases[] = {
        {"copyFolder onto a full disk", full, "copyFolder", true, false},
        {"copyFolder merging on a full disk", full, "copyFolder", true, true},
        {"copyFile of a big file onto a full disk", full, "copyFile", false, false},
        {"shell move of a tree onto a full disk", full, "move", true, false},
        {"shell move merging on a full disk", full, "move", true, true},
        {"shell copy merging on a full disk", full, "copy", true, true},
        {"shell move of a big file onto a full disk", full, "move", false, false},
        {"copyFolder past the file-size limit", limit, "copyFolder", true, false},
        {"copyFolder merging past the file-size limit", limit, "copyFolder", true, true},
        {"copyFile past the file-size limit", limit, "copyFile", false, false},
        {"shell move of a tree past the file-size limit", limit, "move", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        disk::expectCleanFailure("failingFilesCopy", c.fault, c.folder, c.merge, {c.how});
    }
}

// Needs no fault from outside: a file in the middle of the tree that cannot be read. Root reads
// everything, so it skips there.
TEST(qelFilesFailedCopy, UnreadableSourceFileLeavesNothing)
{
    if (::geteuid() == 0)
    {
        GTEST_SKIP() << "root reads every file";
    }
    struct Case
    {
        const char* label;
        const char* how;
        bool merge;
    };
    const Case cases[] = {
        {"copyFolder into a new folder", "copyFolder", false},
        {"copyFolder merging into a folder", "copyFolder", true},
        {"shell copy merging into a folder", "copy", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        disk::expectCleanUnreadableFailure(c.merge, runFilesOperation, {c.how});
    }
}
