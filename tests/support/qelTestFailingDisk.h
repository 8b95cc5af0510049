#pragma once
// Copies and moves that must fail cleanly, run in a child process (a child role of the test
// program, so no test machinery runs in it) that meets one of two faults:
// - FullDisk: a 256 KiB tmpfs mounted on the target folder, in user and mount namespaces of the
//   child's own (works unprivileged where the kernel allows user namespaces, and as root);
// - FileSizeLimit: RLIMIT_FSIZE of 128 KiB with SIGXFSZ ignored, so a bigger file fails to be
//   written (EFBIG) for any user; its moves need a target on another file system (/dev/shm).
// The child lays out the target's prior content, runs the operation, compares the source and the
// target with what they were, and reports through its exit code with one line of detail.

#include "qelTestChild.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qeltest
{
namespace failingdisk
{
enum class Fault
{
    FullDisk,
    FileSizeLimit
};

constexpr int CANNOT_ARRANGE = 77; // the fault could not be set up here: the test skips
constexpr int WRONG_OUTCOME = 1;

// What the operation under test is given: native paths of the source item and of the folder it
// goes into, and the item's name.
struct Request
{
    std::string source;    // e.g. <src>/tree
    std::string container; // the target folder on the faulty side
    std::string name;      // "tree" or "big.bin"
};

// Bytes that differ from file to file, so a copy of the wrong file shows.
inline std::string pattern(size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<char>(seed + static_cast<char>(i % 251));
    }
    return bytes;
}

// The source tree: nested folders whose files fit the small disk and the limit (the inner folder
// read-only, so its copy is too), then one that fits neither, then one after it in walk order.
inline bool makeSourceTree(const std::string& root)
{
    return ::mkdir(root.c_str(), 0755) == 0 && ::mkdir((root + "/a").c_str(), 0755) == 0 &&
           ::mkdir((root + "/a/b").c_str(), 0755) == 0 &&
           writeFileBytes(root + "/a/b/one.bin", pattern(40 * 1024, 'o')) &&
           writeFileBytes(root + "/a/b/two.bin", pattern(40 * 1024, 't')) &&
           writeFileBytes(root + "/a/three.bin", pattern(40 * 1024, 'h')) &&
           writeFileBytes(root + "/big.bin", pattern(400 * 1024, 'b')) &&
           writeFileBytes(root + "/zz.txt", "new zz\n") && ::chmod((root + "/a/b").c_str(), 0555) == 0;
}

// Prior content of a merge target: a folder the source also has, a file only the target has, and
// the clashing file that the walk reaches only after the failure.
inline bool makeMergeTarget(const std::string& root)
{
    return ::mkdir(root.c_str(), 0755) == 0 && ::mkdir((root + "/a").c_str(), 0755) == 0 &&
           writeFileBytes(root + "/a/old.txt", "old a\n") && writeFileBytes(root + "/keep.txt", "keep\n") &&
           writeFileBytes(root + "/zz.txt", "old zz\n");
}

// Every entry below root, by relative name: "D" for a folder, "L target" for a link, "F bytes"
// for a file, "?" for anything else. A missing root gives an empty map.
inline bool snapshotInto(const std::string& root, const std::string& relative, std::map<std::string, std::string>& tree)
{
    DIR* folder = ::opendir(root.c_str());
    if (folder == nullptr)
    {
        return errno == ENOENT && relative.empty();
    }
    std::vector<std::string> names;
    while (struct dirent* entry = ::readdir(folder))
    {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        {
            names.push_back(entry->d_name);
        }
    }
    ::closedir(folder);
    bool ok = true;
    for (const std::string& name : names)
    {
        const std::string path = root + "/" + name;
        const std::string key = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0)
        {
            return false;
        }
        if (S_ISDIR(info.st_mode))
        {
            tree[key] = "D";
            ok = snapshotInto(path, key, tree) && ok;
        }
        else if (S_ISREG(info.st_mode))
        {
            std::string bytes;
            ok = readFileBytes(path, bytes) && ok;
            tree[key] = "F " + bytes;
        }
        else if (S_ISLNK(info.st_mode))
        {
            char target[4096];
            const ssize_t length = ::readlink(path.c_str(), target, sizeof(target));
            tree[key] = "L " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
        }
        else
        {
            tree[key] = "?";
        }
    }
    return ok;
}

inline std::map<std::string, std::string> snapshot(const std::string& root)
{
    std::map<std::string, std::string> tree;
    if (!snapshotInto(root, "", tree))
    {
        tree["<unreadable>"] = root;
    }
    return tree;
}

// The first difference between two snapshots, or "" when they are equal.
inline std::string difference(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after)
{
    for (const auto& entry : before)
    {
        auto now = after.find(entry.first);
        if (now == after.end())
        {
            return entry.first + " is gone";
        }
        if (now->second != entry.second)
        {
            return entry.first + " changed (" + std::to_string(entry.second.size()) + " -> " +
                   std::to_string(now->second.size()) + " bytes of description)";
        }
    }
    for (const auto& entry : after)
    {
        if (before.count(entry.first) == 0)
        {
            return entry.first + " was left behind";
        }
    }
    return std::string();
}

inline bool writeProcFile(const char* path, const std::string& text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
    {
        return false;
    }
    const bool ok = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(file);
    return ok;
}

// In the child: the fault, set up for writes into container. 0, or CANNOT_ARRANGE with why set.
// tmpfsOptions size the full disk's tmpfs.
inline int arrange(Fault fault, const std::string& source, const std::string& container, std::string& why,
                   const char* tmpfsOptions = "size=256k,mode=0755")
{
    if (fault == Fault::FileSizeLimit)
    {
        struct stat from;
        struct stat to;
        if (::stat(source.c_str(), &from) != 0 || ::stat(container.c_str(), &to) != 0)
        {
            why = "cannot examine the folders";
            return CANNOT_ARRANGE;
        }
        if (from.st_dev == to.st_dev)
        {
            why = "the target is on the source's file system, where a move renames";
            return CANNOT_ARRANGE;
        }
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {128 * 1024, 128 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        {
            why = std::string("setrlimit: ") + std::strerror(errno);
            return CANNOT_ARRANGE;
        }
        return 0;
    }
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    {
        why = std::string("cannot mount: unshare: ") + std::strerror(errno);
        return CANNOT_ARRANGE;
    }
    // Ourselves under the same ids, so what the test makes keeps its owner.
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", uid + " " + uid + " 1") ||
        !writeProcFile("/proc/self/gid_map", gid + " " + gid + " 1"))
    {
        why = std::string("cannot mount: id maps: ") + std::strerror(errno);
        return CANNOT_ARRANGE;
    }
    if (::mount("tmpfs", container.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, tmpfsOptions) != 0)
    {
        why = std::string("cannot mount: ") + std::strerror(errno);
        return CANNOT_ARRANGE;
    }
    return 0;
}

// The child's whole run. args: fault ("disk" or "limit"), source folder, container, item name,
// "merge" or "new", then any words for the operation. operation returns true when it reported
// success.
inline int runFailingTransfer(const std::vector<std::string>& args,
                              const std::function<bool(const Request&, const std::vector<std::string>&)>& operation)
{
    if (args.size() < 5)
    {
        sendToParent("fail: too few arguments");
        return WRONG_OUTCOME;
    }
    const Fault fault = args[0] == "disk" ? Fault::FullDisk : Fault::FileSizeLimit;
    Request request{args[1] + "/" + args[3], args[2], args[3]};
    std::string why;
    int code = arrange(fault, args[1], request.container, why);
    if (code != 0)
    {
        sendToParent(why);
        return code;
    }
    if (args[4] == "merge" && !makeMergeTarget(request.container + "/" + request.name))
    {
        sendToParent("fail: cannot lay out the merge target");
        return WRONG_OUTCOME;
    }
    const auto sourceBefore = snapshot(request.source);
    const auto targetBefore = snapshot(request.container);
    const bool reported = operation(request, std::vector<std::string>(args.begin() + 5, args.end()));
    std::string wrong;
    if (reported)
    {
        wrong = "the operation reported success";
    }
    else if (!(wrong = difference(sourceBefore, snapshot(request.source))).empty())
    {
        wrong = "source: " + wrong;
    }
    else if (!(wrong = difference(targetBefore, snapshot(request.container))).empty())
    {
        wrong = "target: " + wrong;
    }
    sendToParent(wrong.empty() ? "ok" : "fail: " + wrong);
    return wrong.empty() ? 0 : WRONG_OUTCOME;
}

// In the test: lays out the source, runs the role and judges its report; skips when the child
// could not set the fault up. words go to the operation.
inline void expectCleanFailure(const std::string& role, Fault fault, bool folder, bool merge,
                               const std::vector<std::string>& words)
{
    TempDir source;
    // The size limit needs another file system only for moves; /dev/shm is one on Linux.
    TempDir target(fault == Fault::FullDisk ? std::string() : std::string("/dev/shm"));
    ASSERT_FALSE(source.path().empty());
    if (target.path().empty())
    {
        GTEST_SKIP() << "no folder for the target";
    }
    ASSERT_TRUE(makeSourceTree(source.file("tree")));
    const std::string container = target.file("disk");
    ASSERT_EQ(0, ::mkdir(container.c_str(), 0755));
    const std::string from = folder ? source.path() : source.file("tree");
    const std::string name = folder ? "tree" : "big.bin";
    const auto sourceBefore = snapshot(source.path());

    std::vector<std::string> args = {fault == Fault::FullDisk ? "disk" : "limit", from, container, name,
                                     merge ? "merge" : "new"};
    args.insert(args.end(), words.begin(), words.end());
    ChildProcess child(role, args);
    ASSERT_TRUE(child.started());
    std::string line;
    const bool said = child.readLine(line, 120000);
    int code = -1;
    ASSERT_TRUE(child.wait(120000, &code)) << "the child did not end";
    if (code == CANNOT_ARRANGE)
    {
        GTEST_SKIP() << line;
    }
    EXPECT_TRUE(said) << "no report from the child";
    EXPECT_EQ(0, code) << line;
    // What the parent can see for itself: the source, byte for byte.
    EXPECT_EQ("", difference(sourceBefore, snapshot(source.path())));
}
// Needs no fault from outside: a file in the middle of the tree that cannot be read (the caller
// skips as root, who reads everything). Runs the operation in this process and checks it as the
// child does.
inline void expectCleanUnreadableFailure(
    bool merge, const std::function<bool(const Request&, const std::vector<std::string>&)>& operation,
    const std::vector<std::string>& words)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string source = dir.file("tree");
    const std::string unreadable = source + "/a/three.bin";
    ASSERT_TRUE(makeSourceTree(source));
    const auto sourceBefore = snapshot(source);
    ASSERT_EQ(0, ::chmod(unreadable.c_str(), 0));
    ASSERT_EQ(0, ::mkdir(dir.file("out").c_str(), 0755));
    if (merge)
    {
        ASSERT_TRUE(makeMergeTarget(dir.file("out/tree")));
    }
    const auto targetBefore = snapshot(dir.file("out"));
    EXPECT_FALSE(operation({source, dir.file("out"), "tree"}, words));
    EXPECT_EQ("", difference(targetBefore, snapshot(dir.file("out"))));
    ::chmod(unreadable.c_str(), 0644);
    EXPECT_EQ("", difference(sourceBefore, snapshot(source)));
}
} // namespace failingdisk
} // namespace qeltest
