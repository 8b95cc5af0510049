#include "qelFolder.h"

#include "qelPlatformFsItems.h"

#include <vector>

namespace QELLIB
{
qelFolder::qelFolder()
{
}

qelFolder::qelFolder(const char* path) : qelFileItem(path)
{
}

qelFolder::qelFolder(const qelFolder& other) : qelFileItem(other)
{
}

qelFolder::~qelFolder()
{
}

qelFolder& qelFolder::operator=(const qelFolder& other)
{
    qelFileItem::operator=(other);
    return *this;
}

bool qelFolder::exists()
{
    const char* path = getPath();
    return *path != '\0' && platform::fs::isEnterableFolder(path);
}

bool qelFolder::getFiles(qelListString& files)
{
    if (!exists())
    {
        return false;
    }
    files.clear();
    // Formed without a fixed buffer: a cut pattern would name another folder. A path that ends
    // with '\' gives a doubled separator, which the search accepts.
    qelString pattern(getPath());
    pattern.append("\\*.*");
    std::vector<platform::fs::FindEntry> entries;
    if (!platform::fs::findEntries(pattern.c_str(), entries))
    {
        return false;
    }
    for (const platform::fs::FindEntry& entry : entries)
    {
        files.add(qelString(entry.name.c_str()));
    }
    return true;
}
} // namespace QELLIB
