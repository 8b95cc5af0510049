/*
 * Turns the request's source lists into examined items, and gives the planning step its path
 * helpers. A double-NUL list is split by parseList; each library path is translated to a native
 * one and split into folder and last name. When that name holds a wildcard, it is matched against
 * the folder's listing, and every resulting entry is examined through an open folder descriptor.
 * The other helpers make folders the way mkdir -p does, resolve canonical paths, and test by
 * identity (sameItem) whether a folder lies within an item. That test is how a folder copied into
 * its own subtree is recognised.
 */
#include "internal/qelPlatformShellSteps.h"

#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "internal/qelPlatformPaths.h"
#include "internal/qelPlatformWildcards.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace shell
{
// Each name ends at its NUL and the next one starts just past it. An empty name, meaning two NULs
// in a row, ends the list, so "a\0b\0\0" gives {"a","b"}, and a null list gives none.
std::vector<std::string> parseList(const char* list)
{
    std::vector<std::string> paths;
    if (list == nullptr)
    {
        return paths;
    }
    while (*list != '\0')
    {
        paths.emplace_back(list);
        list += paths.back().size() + 1;
    }
    return paths;
}

int toNative(const std::string& libraryPath, std::string& nativePath)
{
    const int error = internal::translatePath(libraryPath.c_str(), nativePath);
    // A translation that succeeds but yields an empty path counts as a missing item (ENOENT).
    return error != 0 ? error : (nativePath.empty() ? ENOENT : 0);
}

std::string withoutTrailingSeparators(std::string path)
{
    // A lone "/" is kept so that the root survives, while "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path;
}

// The root, "." and ".." name no item that could be copied, moved or deleted as such.
int toLocation(const std::string& nativePath, Location& location)
{
    // With no slash the folder is the current one ("."); a slash at index 0 means the root. So
    // "/x" gives folder "/" and name "x", while "/" itself gives an empty name and fails.
    std::string path = withoutTrailingSeparators(nativePath);
    size_t slash = path.rfind('/');
    location.name = slash == std::string::npos ? path : path.substr(slash + 1);
    location.folder =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    if (location.name.empty() || location.name == "." || location.name == "..")
    {
        return EINVAL;
    }
    return 0;
}

int expandSource(const std::string& libraryPath, SourceGroup& group)
{
    std::string nativePath;
    int error = toNative(libraryPath, nativePath);
    Location location;
    if (error == 0)
    {
        error = toLocation(nativePath, location);
    }
    if (error != 0)
    {
        return error;
    }
    if (internal::hasWildcard(location.folder))
    {
        return EINVAL;
    }
    Descriptor folder;
    error = openFolderPath(location.folder, folder);
    if (error != 0)
    {
        // A non-folder somewhere on the way is reported like a missing folder.
        return error == ENOTDIR ? ENOENT : error;
    }
    group.wildcard = internal::hasWildcard(location.name);
    std::vector<std::string> names;
    if (group.wildcard)
    {
        Descriptor listed;
        // The listing gets its own descriptor on the same folder, which keeps folder open for the
        // stat calls below.
        error = openFolderEntry(folder.get(), ".", listed);
        if (error == 0)
        {
            error = listFolder(listed.get(), names);
        }
        if (error != 0)
        {
            return error;
        }
        // Names that do not match are dropped; a pattern that matches nothing leaves the group
        // empty, and the function then ends with ENOENT.
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const std::string& name) {
                                       return !internal::matchesWildcard(location.name, name.c_str());
                                   }),
                    names.end());
    }
    else
    {
        names.push_back(location.name);
    }
    for (const std::string& name : names)
    {
        Source source;
        source.where.folder = location.folder;
        source.where.name = name;
        // Each name is examined through the open folder, so a name that vanished after the listing
        // fails the whole expansion.
        error = statEntry(folder.get(), name, source.info);
        if (error != 0)
        {
            return error == ENOTDIR ? ENOENT : error;
        }
        group.items.push_back(source);
    }
    return group.items.empty() ? ENOENT : 0;
}

// mkdir -p; the folders made get the given mode.
int makeFolders(const std::string& path, mode_t mode)
{
    // Tries mkdir on each prefix that ends before a slash, and then on the whole path: for
    // "/a/b/c" that is "/a", "/a/b", "/a/b/c". Prefixes that already exist (EEXIST) are passed
    // over, and a prefix ending in a slash, which a doubled slash produces, is skipped.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1))
    {
        std::string prefix = path.substr(0, at);
        if (!prefix.empty() && prefix.back() != '/' && mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
        {
            return errno;
        }
        if (at == std::string::npos)
        {
            break;
        }
    }
    struct stat info;
    // The final stat confirms that the path is a folder, because EEXIST alone could come from a
    // file of that name.
    if (stat(path.c_str(), &info) != 0)
    {
        return errno;
    }
    return isFolder(info) ? 0 : ENOTDIR;
}

std::string canonicalPath(const std::string& path)
{
    // An empty result means realpath failed and left its errno for the caller.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
    {
        return std::string();
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string parentOf(const std::string& canonical)
{
    size_t slash = canonical.rfind('/');
    // The parent of "/a" is "/" and the parent of "/a/b" is "/a"; a path with no slash also maps
    // to "/".
    return slash == 0 || slash == std::string::npos ? std::string("/") : canonical.substr(0, slash);
}

// True when the canonical folder path is the item itself or lies inside it (compared by
// identity, so other spellings and bind mounts are seen through).
bool isWithin(const std::string& canonicalFolder, const struct stat& item)
{
    // Climbs from the folder to the root and compares each level with the item: "/a/b/c" checks
    // "/a/b/c", then "/a/b", "/a" and "/". A level that cannot be examined is passed over.
    std::string path = canonicalFolder;
    for (;;)
    {
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && sameItem(info, item))
        {
            return true;
        }
        if (path == "/" || path.empty())
        {
            return false;
        }
        path = parentOf(path);
    }
}

// The canonical form of a folder that may still have to be made: its nearest present ancestor,
// canonical, with the missing names appended ("." and ".." among them are refused).
int canonicalFolder(const std::string& folder, std::string& canonical, bool& exists)
{
    std::string present = withoutTrailingSeparators(folder);
    std::vector<std::string> missing;
    for (;;)
    {
        struct stat info;
        // Strips missing trailing names until a present path is found. For "/srv/new/deeper" where
        // only "/srv" exists, missing collects "deeper" and then "new".
        if (stat(present.c_str(), &info) == 0)
        {
            if (!isFolder(info))
            {
                return ENOTDIR;
            }
            break;
        }
        if (errno != ENOENT)
        {
            return errno;
        }
        size_t slash = present.rfind('/');
        std::string name = slash == std::string::npos ? present : present.substr(slash + 1);
        if (name == "." || name == ".." || name.empty())
        {
            return EINVAL;
        }
        missing.push_back(name);
        present =
            slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : present.substr(0, slash));
        present = withoutTrailingSeparators(present);
    }
    // exists is true only when the folder itself is present, meaning no name had to be stripped.
    exists = missing.empty();
    canonical = canonicalPath(present);
    if (canonical.empty())
    {
        // If realpath fails with errno still 0, the failure is reported as ENOENT.
        return errno != 0 ? errno : ENOENT;
    }
    // Missing names are appended outermost first, which rebuilds "/srv/new/deeper" under the
    // canonical form of "/srv".
    for (auto name = missing.rbegin(); name != missing.rend(); ++name)
    {
        canonical += (canonical == "/" ? "" : "/") + *name;
    }
    return 0;
}
} // namespace shell
} // namespace platform
} // namespace QELLIB
