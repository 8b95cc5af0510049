#include "qelPlatform.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace QELLIB
{
namespace platform
{
namespace
{
thread_local uint32 tLastError = 0;

struct HandleTable
{
    std::mutex lock;
    std::unordered_map<Handle, std::shared_ptr<HandleObject>> objects;
    Handle next = 1;
};

HandleTable& handleTable()
{
    // Never destroyed: handles may be closed by static destructors of other libraries.
    static HandleTable* table = new HandleTable;
    return *table;
}
} // namespace

static_assert(EBADF == 9, "lookupHandleAs reports EBADF by value");

uint32 getLastError()
{
    return tLastError;
}

void setLastError(uint32 error)
{
    tLastError = error;
}

std::string getErrorText(uint32 error)
{
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    const char* text = strerror_r(static_cast<int>(error), buffer, sizeof(buffer));
    return std::string(text) + "\r\n";
}

HandleObject::~HandleObject() = default;

Handle registerHandle(std::shared_ptr<HandleObject> object)
{
    HandleTable& table = handleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    Handle handle = table.next++;
    if (table.next == NULL_HANDLE)
    {
        table.next = 1;
    }
    table.objects[handle] = std::move(object);
    return handle;
}

std::shared_ptr<HandleObject> lookupHandle(Handle handle)
{
    HandleTable& table = handleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(handle);
    if (it == table.objects.end())
    {
        setLastError(EBADF);
        return nullptr;
    }
    return it->second;
}

bool closeHandle(Handle handle)
{
    std::shared_ptr<HandleObject> object;
    {
        HandleTable& table = handleTable();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(handle);
        if (it == table.objects.end())
        {
            setLastError(EBADF);
            return false;
        }
        object = std::move(it->second);
        table.objects.erase(it);
    }
    // The object's own clean-up runs outside the table lock.
    object.reset();
    return true;
}
} // namespace platform
} // namespace QELLIB
