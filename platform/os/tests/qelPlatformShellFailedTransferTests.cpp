// Copies and moves of the shell stand-in that fail part way (full disk, file-size limit, an
// unreadable source file): the source stays whole and the target as it was before the request.
#include "qelPlatformShell.h"

#include "qelTestChild.h"
#include "qelTestFailingDisk.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB::platform::shell;
namespace disk = qeltest::failingdisk;

namespace
{
// The request: words[0] is "move" or "copy"; the item goes into the container under its name.
// With words[1] "into-new" the item is named by a wildcard, so it goes into a container two
// folders deep that the request makes.
bool runShellRequest(const disk::Request& request, const std::vector<std::string>& words)
{
    const bool intoNew = words.size() > 1 && words[1] == "into-new";
    std::string from = intoNew ? request.source.substr(0, request.source.size() - 1) + "*" : request.source;
    from.push_back('\0');
    std::string to = intoNew ? request.container + "/made/deeper" : request.container;
    to.push_back('\0');
    FileOperation operation;
    operation.function = !words.empty() && words[0] == "move" ? FO_MOVE : FO_COPY;
    operation.from = from.c_str();
    operation.to = to.c_str();
    operation.flags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    return fileOperation(operation) == 0;
}
} // namespace

QEL_TEST_CHILD_ROLE(failingShellTransfer)
{
    return disk::runFailingTransfer(args, runShellRequest);
}

TEST(qelPlatformShellFailedTransfer, TakesBackWhatItMadeAndKeepsTheSource)
{
    struct Case
    {
        const char* label;
        disk::Fault fault;
        const char* function;
        bool folder; // the nested tree, else its one big file
        bool merge;  // into a target folder of the same name with content of its own
        const char* how = "";
    };
    const disk::Fault full = disk::Fault::FullDisk;
    const disk::Fault limit = disk::Fault::FileSizeLimit;
    const Case cases[] = {
        {"move of a tree onto a full disk", full, "move", true, false},
        {"copy of a tree onto a full disk", full, "copy", true, false},
        {"copy merging into a folder on a full disk", full, "copy", true, true},
        {"move merging into a folder on a full disk", full, "move", true, true},
        {"copy of one big file onto a full disk", full, "copy", false, false},
        {"move of one big file onto a full disk", full, "move", false, false},
        {"move of a tree past the file-size limit", limit, "move", true, false},
        {"copy of a tree past the file-size limit", limit, "copy", true, false},
        {"copy merging past the file-size limit", limit, "copy", true, true},
        {"move merging past the file-size limit", limit, "move", true, true},
        {"copy of one big file past the file-size limit", limit, "copy", false, false},
        {"copy into folders it makes on a full disk", full, "copy", false, false, "into-new"},
        {"move into folders it makes on a full disk", full, "move", false, false, "into-new"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        disk::expectCleanFailure("failingShellTransfer", c.fault, c.folder, c.merge, {c.function, c.how});
    }
}

// Needs no fault from outside: a file in the middle of the tree that cannot be read. Root reads
// everything, so it skips there.
TEST(qelPlatformShellFailedTransfer, UnreadableSourceFileLeavesNothing)
{
    if (::geteuid() == 0)
    {
        GTEST_SKIP() << "root reads every file";
    }
    struct Case
    {
        const char* label;
        const char* function;
        bool merge;
    };
    const Case cases[] = {
        {"copy into a new folder", "copy", false},
        {"copy merging into a folder", "copy", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        disk::expectCleanUnreadableFailure(c.merge, runShellRequest, {c.function});
    }
}
