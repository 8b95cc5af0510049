// Runs copy, move, delete and rename requests with fuzzer-chosen source and target lists (wildcards
// included) on a small tree in a scratch folder, through qelFiles::processFilesOperation and
// straight through the shell stand-in with its double-NUL lists and raw flags. Every path is a name
// under the scratch folder: ".." and anything whose folder resolves elsewhere are refused before the
// call. Besides crashes, these abort:
// - anything changed beside the scratch folder (a fence folder, reached by a link from inside);
// - a temporary of the stand-in left behind;
// - a source changed by a copy; a declined confirmation that changed anything;
// - a request that succeeded without its effect: a deleted or moved source still there, a copy or
//   move whose destination does not hold all of the source.
//
// Input: up to 4 requests, each an operation byte (bits 0-1: copy, move, delete, rename; bit 2:
// straight to the stand-in; bit 3: the confirmation answer; bits 4-5: the qelFiles flag; bit 6: no
// target list), a byte of the stand-in's flags, then the sources and the targets, each a list of
// names relative to the scratch folder, every name ended by a NUL and the list by an empty name.

#include "qelFiles.h"
#include "qelPlatformFs.h"
#include "qelPlatformShell.h"
#include "internal/qelFuzzInput.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace QELLIB;
namespace shell = platform::shell;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

typedef std::map<std::string, std::string> Snapshot; // relative path -> kind and content

std::string readFile(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    check(fd >= 0);
    char block[4096];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) > 0)
    {
        bytes.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// What the path names, without following a link it ends in; "" when nothing is there.
std::string describe(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
    {
        return "";
    }
    if (S_ISDIR(info.st_mode))
    {
        return "d";
    }
    if (S_ISLNK(info.st_mode))
    {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        check(length >= 0);
        return "l:" + std::string(target, static_cast<std::size_t>(length));
    }
    if (S_ISREG(info.st_mode))
    {
        return "f:" + readFile(path);
    }
    return "o";
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr)
    {
        return names;
    }
    while (struct dirent* entry = ::readdir(stream))
    {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        {
            names.push_back(entry->d_name);
        }
    }
    ::closedir(stream);
    return names;
}

// The item and everything below it, links not followed; "" names the item itself.
void snapshot(const std::string& path, const std::string& relative, Snapshot& out)
{
    const std::string kind = describe(path);
    if (kind.empty())
    {
        return;
    }
    out[relative] = kind;
    if (kind == "d")
    {
        for (const std::string& name : namesIn(path))
        {
            snapshot(path + "/" + name, relative + "/" + name, out);
        }
    }
}

Snapshot snapshotOf(const std::string& path)
{
    Snapshot out;
    snapshot(path, "", out);
    return out;
}

bool holdsTemporary(const Snapshot& tree)
{
    for (const auto& entry : tree)
    {
        if (entry.first.find("/.qel-shell-") != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

// Every entry of the part is in the whole, alike.
bool includes(const Snapshot& whole, const Snapshot& part)
{
    for (const auto& entry : part)
    {
        const auto found = whole.find(entry.first);
        if (found == whole.end() || found->second != entry.second)
        {
            return false;
        }
    }
    return true;
}

std::string realOf(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
    {
        return "";
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

void makeFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0);
    check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

struct Scratch
{
    std::string root;
    std::string work;     // where requests may act
    std::string realWork; // its canonical form
    std::string fence;    // must never change
    std::string data;     // the trash's home
    std::string libraryWork;
    Snapshot fenceBefore;
    bool answer = false;
    bool asked = false;

    Scratch()
    {
        root = qelfuzz::makeScratchFolder();
        work = root + "/work";
        fence = root + "/fence";
        data = root + "/data";
        check(::mkdir(fence.c_str(), 0755) == 0);
        makeFile(fence + "/secret.txt", "secret");
        check(::mkdir((fence + "/keep").c_str(), 0755) == 0);
        makeFile(fence + "/keep/k", "k");
        fenceBefore = snapshotOf(fence);
        libraryWork = platform::fs::toLibraryPath(work);
        // Recycled items go to a trash beside the work folder, on the same file system.
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        shell::setConfirmationHook([this](const shell::FileOperation&) {
            asked = true;
            return answer;
        });
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The tree every input starts from: files, folders, a hidden file, and links: to a fence file,
    // to a folder inside, and to nothing.
    void reset()
    {
        std::error_code ignored;
        std::filesystem::remove_all(work, ignored);
        std::filesystem::remove_all(data, ignored);
        check(::mkdir(work.c_str(), 0755) == 0);
        check(::mkdir(data.c_str(), 0755) == 0);
        makeFile(work + "/a.txt", "alpha\n");
        makeFile(work + "/b.dat", "bravo\r\n");
        makeFile(work + "/c", "");
        makeFile(work + "/x y.txt", "space");
        makeFile(work + "/.hidden", "h");
        check(::mkdir((work + "/d").c_str(), 0755) == 0);
        makeFile(work + "/d/a.txt", "delta");
        check(::mkdir((work + "/d/e").c_str(), 0755) == 0);
        makeFile(work + "/d/e/f.txt", "foxtrot");
        check(::mkdir((work + "/g").c_str(), 0755) == 0);
        check(::symlink((fence + "/secret.txt").c_str(), (work + "/lfile").c_str()) == 0);
        check(::symlink((work + "/d").c_str(), (work + "/lsub").c_str()) == 0);
        check(::symlink((work + "/missing").c_str(), (work + "/ldead").c_str()) == 0);
        realWork = realOf(work);
    }

    bool inside(const std::string& real) const
    {
        return real == realWork || real.compare(0, realWork.size() + 1, realWork + "/") == 0;
    }
};

Scratch& scratch()
{
    static Scratch instance;
    return instance;
}

using qelfuzz::Input;

std::vector<std::string> components(const std::string& name)
{
    std::vector<std::string> parts(1);
    for (char c : name)
    {
        if (c == '\\' || c == '/')
        {
            parts.emplace_back();
        }
        else
        {
            parts.back() += c;
        }
    }
    return parts;
}

std::string nativeOf(const std::string& name)
{
    std::string path = scratch().work + "/" + name;
    for (char& c : path)
    {
        c = c == '\\' ? '/' : c;
    }
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path;
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Keeps the request inside the work folder: no "..", not the work folder itself, and the folder the
// name is in resolves (as far as it exists) into the work folder. A target that names a folder
// must be one inside too.
bool safe(const std::string& name, bool target)
{
    bool any = false;
    for (const std::string& part : components(name))
    {
        if (part == "..")
        {
            return false;
        }
        any = any || (!part.empty() && part != ".");
    }
    if (!any)
    {
        return false;
    }
    std::string folder = parentOf(nativeOf(name));
    std::string real;
    while ((real = realOf(folder)).empty())
    {
        folder = parentOf(folder);
    }
    if (!scratch().inside(real))
    {
        return false;
    }
    struct stat info;
    const std::string path = nativeOf(name);
    return !target || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || scratch().inside(realOf(path));
}

// '*' any run, '?' one character, "*.*" every name; written apart from the stand-in's matcher.
bool matches(const std::string& pattern, const std::string& name)
{
    if (pattern == "*.*")
    {
        return true;
    }
    std::vector<std::vector<char>> can(pattern.size() + 1, std::vector<char>(name.size() + 1, 0));
    can[pattern.size()][name.size()] = 1;
    for (std::size_t p = pattern.size(); p-- > 0;)
    {
        for (std::size_t n = name.size() + 1; n-- > 0;)
        {
            if (pattern[p] == '*')
            {
                can[p][n] = can[p + 1][n] || (n < name.size() && can[p][n + 1]);
            }
            else
            {
                can[p][n] = n < name.size() && (pattern[p] == '?' || pattern[p] == name[n]) && can[p + 1][n + 1];
            }
        }
    }
    return can[0][0] != 0;
}

bool isWild(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

struct Item
{
    std::string path; // native
    std::string real; // its folder resolved
    std::string name;
    Snapshot before;
};

// The path with its folder resolved, where the folder exists.
std::string canonical(const std::string& path)
{
    const std::string folder = realOf(parentOf(path));
    return folder.empty() ? path : folder + path.substr(parentOf(path).size());
}

// One path is the other or lies inside it.
bool overlap(const std::string& a, const std::string& b)
{
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    return longer.compare(0, shorter.size(), shorter) == 0 &&
           (longer.size() == shorter.size() || longer[shorter.size()] == '/');
}

// The items a source names, found without the stand-in.
std::vector<Item> itemsOf(const std::string& source, bool& wildcard)
{
    std::vector<Item> items;
    const std::string path = nativeOf(source);
    const std::string folder = parentOf(path);
    const std::string last = path.substr(folder.size() == 1 ? 1 : folder.size() + 1);
    wildcard = isWild(last);
    if (!wildcard)
    {
        items.push_back({path, canonical(path), last, snapshotOf(path)});
        return items;
    }
    for (const std::string& name : namesIn(folder))
    {
        if (matches(last, name))
        {
            const std::string itemPath = folder + "/" + name;
            items.push_back({itemPath, canonical(itemPath), name, snapshotOf(itemPath)});
        }
    }
    return items;
}

struct Request
{
    uint32 function = 0;
    uint16 flags = 0;
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    bool hasTargets = true;
};

std::string doubleNulList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
    {
        list += scratch().libraryWork + "\\" + name;
        list += '\0';
    }
    list += '\0';
    return list;
}

qelListString listOf(const std::vector<std::string>& names)
{
    qelListString list;
    for (const std::string& name : names)
    {
        list.add(qelString((scratch().libraryWork + "\\" + name).c_str()));
    }
    return list;
}

void run(Input& input)
{
    Scratch& s = scratch();
    const uint8 selector = input.byte();
    const uint8 rawFlags = input.byte();
    Request request;
    const int type = selector & 3;
    const bool direct = (selector & 4) != 0;
    s.answer = (selector & 8) != 0;
    const int flagValue = (selector >> 4) & 3;
    request.hasTargets = (selector & 0x40) == 0;
    request.sources = input.list();
    request.targets = input.list();
    for (const std::string& name : request.sources)
    {
        if (!safe(name, false))
        {
            return;
        }
    }
    for (const std::string& name : request.targets)
    {
        if (!safe(name, true))
        {
            return;
        }
    }

    // The request as the stand-in sees it.
    static const uint32 FUNCTIONS[4] = {shell::FO_COPY, shell::FO_MOVE, shell::FO_DELETE, shell::FO_RENAME};
    request.function = FUNCTIONS[type];
    if (direct)
    {
        static const uint16 BITS[5] = {shell::FOF_MULTIDESTFILES, shell::FOF_SILENT, shell::FOF_NOCONFIRMATION,
                                       shell::FOF_ALLOWUNDO, shell::FOF_NOERRORUI};
        for (int bit = 0; bit < 5; ++bit)
        {
            request.flags = static_cast<uint16>(request.flags | (((rawFlags >> bit) & 1) != 0 ? BITS[bit] : 0));
        }
    }
    else
    {
        if (type == 3 && request.sources.size() > 1)
        {
            request.function = shell::FO_MOVE;
            request.flags = shell::FOF_MULTIDESTFILES;
        }
        if (flagValue == 3)
        {
            request.flags |= shell::FOF_ALLOWUNDO;
        }
        if ((flagValue & 2) == 0)
        {
            request.flags |= shell::FOF_NOCONFIRMATION;
        }
    }
    const bool multiple = (request.flags & shell::FOF_MULTIDESTFILES) != 0;

    // Where each item would go, as the stand-in decides whether a target is a container.
    std::vector<std::vector<Item>> groups;
    std::vector<std::string> destinations;
    for (std::size_t i = 0; i < request.sources.size(); ++i)
    {
        bool wildcard = false;
        groups.push_back(itemsOf(request.sources[i], wildcard));
        const std::size_t t = multiple ? i : 0;
        if (request.function == shell::FO_DELETE || t >= request.targets.size())
        {
            continue;
        }
        const std::string target = nativeOf(request.targets[t]);
        struct stat info;
        const bool into = multiple ? wildcard
                          : request.function == shell::FO_RENAME
                              ? false
                              : request.sources.size() > 1 || wildcard ||
                                    (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
        for (const Item& item : groups.back())
        {
            destinations.push_back(into ? target + "/" + item.name : target);
        }
    }

    const Snapshot workBefore = snapshotOf(s.work);
    s.asked = false;
    bool succeeded;
    if (direct)
    {
        const std::string from = doubleNulList(request.sources);
        const std::string to = doubleNulList(request.targets);
        shell::FileOperation operation;
        operation.function = request.function;
        operation.from = from.c_str();
        operation.to = request.hasTargets ? to.c_str() : nullptr;
        operation.flags = request.flags;
        succeeded = shell::fileOperation(operation) == 0;
        check(operation.anyOperationsAborted == (s.asked && !s.answer));
        check(!succeeded || !operation.anyOperationsAborted);
    }
    else
    {
        const qelListString sources = listOf(request.sources);
        const qelListString targets = listOf(request.targets);
        succeeded =
            qelFiles::processFilesOperation(qelFileOperationType(type), sources,
                                            request.hasTargets ? &targets : nullptr, qelFileOperationFlag(flagValue));
    }

    // Nothing beside the work folder and the trash changed; no temporaries anywhere.
    check(snapshotOf(s.fence) == s.fenceBefore);
    std::vector<std::string> rootNames = namesIn(s.root);
    check(rootNames.size() == 3);
    const Snapshot workAfter = snapshotOf(s.work);
    check(!holdsTemporary(workAfter) && !holdsTemporary(snapshotOf(s.data)));
    if (s.asked && !s.answer)
    {
        check(!succeeded && workAfter == workBefore);
        return;
    }
    // Items are handled one after the other: an item that is also a destination of the request, or
    // holds or lies in one, may rightly change; the rest must show the request's effect.
    std::vector<std::string> landing;
    for (const std::string& destination : destinations)
    {
        landing.push_back(canonical(destination));
    }
    const auto touched = [&](const std::string& path, std::size_t except) {
        for (std::size_t k = 0; k < landing.size(); ++k)
        {
            if (k != except && overlap(path, landing[k]))
            {
                return true;
            }
        }
        return false;
    };
    std::size_t next = 0;
    for (const auto& group : groups)
    {
        for (const Item& item : group)
        {
            const std::size_t index = next++;
            if (touched(item.real, landing.size()))
            {
                continue;
            }
            if (request.function == shell::FO_COPY)
            {
                check(snapshotOf(item.path) == item.before);
            }
            else if (succeeded)
            {
                check(describe(item.path).empty());
            }
            if (!succeeded || request.function == shell::FO_DELETE)
            {
                continue;
            }
            check(index < landing.size());
            bool alone = !touched(landing[index], index);
            for (const auto& other : groups)
            {
                for (const Item& source : other)
                {
                    alone = alone && (&source == &item || !overlap(source.real, landing[index]));
                }
            }
            if (alone)
            {
                check(includes(snapshotOf(destinations[index]), item.before));
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    scratch().reset();
    Input input(data, size);
    for (int request = 0; request < 4 && !input.done(); ++request)
    {
        run(input);
    }
    return 0;
}
