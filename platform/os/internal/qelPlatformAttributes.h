// The attribute bits of an item from its Linux status, shared by the folder search and the tree
// walk so that both report an entry alike.
#pragma once

#include "qelPlatformFsItems.h"

#include <sys/stat.h>

namespace QELLIB
{
namespace platform
{
namespace internal
{
inline bool isDotName(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

inline bool isHiddenName(const char* name)
{
    return name[0] == '.' && !isDotName(name);
}

// NORMAL stands for no bit at all.
inline uint32 normalWhenNone(uint32 attributes)
{
    return attributes == 0 ? fs::ATTRIBUTE_NORMAL : attributes;
}

// From an lstat status; folderTarget says, for a link, whether it leads to a folder.
inline uint32 attributesOf(const struct stat& status, bool folderTarget, bool hidden)
{
    uint32 attributes = 0;
    if (S_ISLNK(status.st_mode))
    {
        attributes |= fs::ATTRIBUTE_REPARSE_POINT | (folderTarget ? fs::ATTRIBUTE_DIRECTORY : 0);
    }
    else if (S_ISDIR(status.st_mode))
    {
        attributes |= fs::ATTRIBUTE_DIRECTORY;
    }
    if (!S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0)
    {
        attributes |= fs::ATTRIBUTE_READONLY;
    }
    if (hidden)
    {
        attributes |= fs::ATTRIBUTE_HIDDEN;
    }
    return normalWhenNone(attributes);
}

// From the kind a folder records for an entry (d_type), when no status can or need be read.
inline uint32 attributesOfKind(bool folder, bool link, bool folderTarget, bool hidden)
{
    uint32 attributes = folder ? fs::ATTRIBUTE_DIRECTORY : 0;
    if (link)
    {
        attributes |= fs::ATTRIBUTE_REPARSE_POINT | (folderTarget ? fs::ATTRIBUTE_DIRECTORY : 0);
    }
    return normalWhenNone(attributes | (hidden ? fs::ATTRIBUTE_HIDDEN : 0));
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
