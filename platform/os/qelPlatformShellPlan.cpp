/*
 * Turns expanded sources and target paths into a list of transfers, carries those transfers out,
 * and runs deletes. planTransfers decides for each group whether the target is a folder the items
 * go into or a new name. It only examines the file system, refusing two items on one destination,
 * a folder into its own subtree and an item onto itself, and it checks merges in advance.
 * runTransfers then copies or moves each planned transfer in order, and runDeletes deletes or
 * trashes each source item in order. Both stop at the first failure.
 */
#include "internal/qelPlatformShellSteps.h"

#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "internal/qelPlatformWildcards.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace shell
{
namespace
{
// destinations holds the canonical container plus name for every item planned so far, across all
// groups. A second source with the same last name therefore fails with EINVAL.
int planTransfer(const Source& source, const std::string& container, const std::string& canonicalContainer,
                 const std::string& name, bool createContainer, std::set<std::string>& destinations,
                 std::vector<Transfer>& plan)
{
    Transfer transfer;
    transfer.source = source;
    transfer.container = container;
    transfer.createContainer = createContainer;
    transfer.name = name;
    if (!destinations.insert(canonicalContainer + "/" + name).second)
    {
        return EINVAL; // two items would land on one name
    }
    if (isFolder(source.info) && isWithin(canonicalContainer, source.info))
    {
        return EINVAL; // a folder into its own subtree
    }
    // A container that is still to be made holds nothing yet, so no target checks are needed.
    if (!createContainer)
    {
        Descriptor folder;
        int error = openFolderPath(container, folder);
        struct stat target;
        if (error == 0)
        {
            error = statEntry(folder.get(), name, target);
        }
        if (error == 0)
        {
            transfer.targetExists = true;
            if (sameItem(source.info, target))
            {
                return EINVAL; // onto itself
            }
            if (isFolder(source.info) != isFolder(target))
            {
                return EEXIST;
            }
            // A folder onto a present folder becomes a merge. It is refused when the target
            // contains the source's folder, and checkMerge walks both trees for clashes before
            // anything changes.
            if (isFolder(target))
            {
                std::string sourceFolder = canonicalPath(source.where.folder);
                if (sourceFolder.empty() || isWithin(sourceFolder, target))
                {
                    return EINVAL; // onto a folder that holds the item
                }
                Descriptor from;
                error = openFolderPath(source.where.folder, from);
                if (error == 0)
                {
                    error = checkMerge(from.get(), source.where.name, folder.get(), name);
                }
                if (error != 0)
                {
                    return error;
                }
            }
        }
        else if (error != ENOENT)
        {
            return error;
        }
    }
    plan.push_back(transfer);
    return 0;
}

// The outermost folder of the path that is not there yet ("" when it is all there).
std::string firstMissing(const std::string& path)
{
    // For "/a/b/c" with only "/a" present this returns "/a/b". lstat is used, so a dangling link
    // counts as present.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1))
    {
        std::string prefix = path.substr(0, at);
        struct stat info;
        if (!prefix.empty() && prefix.back() != '/' && lstat(prefix.c_str(), &info) != 0 && errno == ENOENT)
        {
            return prefix;
        }
        if (at == std::string::npos)
        {
            return std::string();
        }
    }
}

// Takes back the folders made for a container, innermost first, as far as they are empty.
void removeMadeFolders(std::string path, const std::string& outermost)
{
    for (;;)
    {
        while (path.size() > 1 && path.back() == '/')
        {
            path.pop_back();
        }
        // Stops at the first rmdir that fails, such as a folder that is not empty, or once
        // outermost is removed, so the loop never climbs above the folders this transfer made.
        if (rmdir(path.c_str()) != 0 || path == outermost)
        {
            return;
        }
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
        {
            return;
        }
        path.resize(slash);
    }
}
} // namespace

int planTransfers(const FileOperation& operation, const std::vector<SourceGroup>& groups,
                  const std::vector<std::string>& targets, std::vector<Transfer>& plan)
{
    // With FOF_MULTIDESTFILES, group i pairs with target i; otherwise every group uses the first
    // target. targets must therefore hold that many entries.
    bool multiple = (operation.flags & FOF_MULTIDESTFILES) != 0;
    std::set<std::string> destinations;
    for (size_t i = 0; i < groups.size(); ++i)
    {
        std::string target;
        int error = toNative(targets[multiple ? i : 0], target);
        if (error != 0)
        {
            return error;
        }
        if (internal::hasWildcard(target))
        {
            return EINVAL;
        }
        // into means the items go inside the target under their own names. With several
        // destinations this holds only for wildcard groups, and a rename never does. Otherwise it
        // holds with several groups, a wildcard, or a target that is an existing folder. So
        // copying "a.txt" to "/x" makes "/x/a.txt" when /x is a folder, and otherwise a file named
        // "x".
        bool into;
        if (multiple)
        {
            into = groups[i].wildcard;
        }
        else if (operation.function == FO_RENAME)
        {
            into = false;
        }
        else
        {
            struct stat info;
            into = groups.size() > 1 || groups[i].wildcard || (stat(target.c_str(), &info) == 0 && isFolder(info));
        }
        std::string container;
        std::string name;
        if (into)
        {
            container = withoutTrailingSeparators(target);
        }
        else
        {
            Location location;
            error = toLocation(target, location);
            if (error != 0)
            {
                return error;
            }
            container = location.folder;
            name = location.name;
        }
        std::string canonical;
        bool exists = false;
        // The container may be missing only for into targets, where runTransfers makes it.
        error = canonicalFolder(container, canonical, exists);
        if (error != 0)
        {
            return error;
        }
        if (!exists && !into)
        {
            return ENOENT; // a new name goes into a folder that is there
        }
        for (const Source& source : groups[i].items)
        {
            error = planTransfer(source, container, canonical, into ? source.where.name : name, !exists, destinations,
                                 plan);
            if (error != 0)
            {
                return error;
            }
        }
    }
    return 0;
}

int runTransfers(const FileOperation& operation, const std::vector<Transfer>& plan)
{
    MadeFolders made;
    for (const Transfer& transfer : plan)
    {
        // Folders made here to hold the item go again when the item cannot be placed; once an item
        // is in them they stay.
        const std::string madeFrom = transfer.createContainer ? firstMissing(transfer.container) : std::string();
        // The folders made get 0777, which the process umask then narrows.
        int error = transfer.createContainer ? makeFolders(transfer.container, 0777) : 0;
        Descriptor from;
        Descriptor to;
        if (error == 0)
        {
            error = openFolderPath(transfer.source.where.folder, from);
        }
        if (error == 0)
        {
            error = openFolderPath(transfer.container, to);
        }
        if (error == 0)
        {
            // made is shared by every transfer of the run, so a folder this run created is refused
            // as a copy source later on.
            error = operation.function == FO_COPY ? copyEntry(from.get(), transfer.source.where.name, to.get(),
                                                              transfer.name, transfer.targetExists, made)
                                                  : moveEntry(from.get(), transfer.source.where.name, to.get(),
                                                              transfer.name, transfer.targetExists, made);
        }
        // Transfers before the failure stay done, and the ones after it are never tried.
        if (error != 0)
        {
            if (!madeFrom.empty())
            {
                removeMadeFolders(transfer.container, madeFrom);
            }
            return error;
        }
    }
    return 0;
}

int runDeletes(const FileOperation& operation, const std::vector<SourceGroup>& groups, const std::string& trash)
{
    for (const SourceGroup& group : groups)
    {
        for (const Source& item : group.items)
        {
            int error;
            // With FOF_ALLOWUNDO the item goes to the trash; otherwise it is removed through a
            // descriptor on its folder.
            if ((operation.flags & FOF_ALLOWUNDO) != 0)
            {
                error = moveToTrash(item, trash);
            }
            else
            {
                Descriptor folder;
                error = openFolderPath(item.where.folder, folder);
                if (error == 0)
                {
                    error = deleteEntry(folder.get(), item.where.name);
                }
            }
            // The first failure ends the request, and items deleted before it stay deleted.
            if (error != 0)
            {
                return error;
            }
        }
    }
    return 0;
}
} // namespace shell
} // namespace platform
} // namespace QELLIB
