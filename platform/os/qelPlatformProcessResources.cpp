// The calling process's module resources: a table the application fills (Linux executables carry
// no resource section), keyed by the exact name and type texts.
#include "qelPlatformProcess.h"

#include "internal/qelPlatformErrors.h"

#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace process
{
namespace
{
typedef std::pair<std::string, std::string> ResourceKey; // name, type

struct ResourceTable
{
    std::mutex lock;
    std::map<ResourceKey, std::vector<uint8>> entries;
};

ResourceTable& resourceTable()
{
    // Never destroyed: a static destructor of another library may still look a resource up.
    static ResourceTable* table = new ResourceTable;
    return *table;
}

int addEntry(const char* name, const char* type, const void* data, size_t size)
{
    if (name == nullptr || type == nullptr || (data == nullptr && size != 0))
    {
        return EINVAL;
    }
    const uint8* bytes = static_cast<const uint8*>(data);
    std::vector<uint8> copy(bytes, bytes + size);
    ResourceTable& table = resourceTable();
    std::lock_guard<std::mutex> hold(table.lock);
    table.entries[ResourceKey(name, type)].swap(copy);
    return 0;
}

int removeEntry(const char* name, const char* type)
{
    if (name == nullptr || type == nullptr)
    {
        return EINVAL;
    }
    ResourceTable& table = resourceTable();
    std::lock_guard<std::mutex> hold(table.lock);
    return table.entries.erase(ResourceKey(name, type)) != 0 ? 0 : ENOENT;
}

int findEntry(uint32 id, const char* name, const char* type, std::vector<uint8>& data)
{
    if (name == nullptr || type == nullptr || id == 0 || id > static_cast<uint32>(INT32_MAX))
    {
        return EINVAL;
    }
    if (id != getCurrentProcessId())
    {
        return ESRCH; // other processes have no table here
    }
    const ResourceKey key(name, type);
    ResourceTable& table = resourceTable();
    std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.entries.find(key);
    if (found == table.entries.end())
    {
        return ENOENT;
    }
    data = found->second;
    return 0;
}
} // namespace

bool addResource(const char* name, const char* type, const void* data, size_t size)
{
    return internal::succeedOrSetLastError(addEntry(name, type, data, size));
}

bool removeResource(const char* name, const char* type)
{
    return internal::succeedOrSetLastError(removeEntry(name, type));
}

bool findResource(uint32 id, const char* name, const char* type, std::vector<uint8>& data)
{
    return internal::succeedOrSetLastError(findEntry(id, name, type, data));
}
} // namespace process
} // namespace platform
} // namespace QELLIB
