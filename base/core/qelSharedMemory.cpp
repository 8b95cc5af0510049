#include "qelSharedMemory.h"

#include "qelMutex.h"
#include "qelPlatformShm.h"
#include "qelPlatformThread.h"
#include "qelString.h"

#include <cstring>
#include <memory>
#include <string>

namespace QELLIB
{
namespace shm = platform::shm;

namespace
{
constexpr const char* CREATE_FAILED = "CreateFileMapping() call failed. Unable to create a new file mapping";
constexpr const char* CREATE_OR_OPEN_FAILED =
    "CreateFileMapping() call failed. Unable to create or open the file mapping";
constexpr const char* MAP_VIEW_FAILED = "MapViewOfFile() call failed.";

// A new object's payload comes zeroed from the system; the visible fill happens under the named
// mutex in connect, outside the layer's per-user guard.
bool keepZeroes(void*, uint64)
{
    return true;
}

// Only a size is needed to open: an existing mapping brings its own.
shm::Request openRequest()
{
    return shm::Request{shm::Kind::Memory, 1, false};
}
} // namespace

class qelSharedMemory::Impl
{
public:
    Impl() : mapping(nullptr), view(nullptr) {}
    virtual ~Impl() {}

    // The view's reference first, then the mapping's (UnmapViewOfFile, then CloseHandle).
    void unmapAndClose()
    {
        if (view != nullptr)
        {
            shm::release(mapping);
            view = nullptr;
        }
        if (mapping != nullptr)
        {
            shm::release(mapping);
            mapping = nullptr;
        }
    }

    std::unique_ptr<qelMutex> mutex;
    // The mapping and the view each hold a reference to the one object, as a Windows view keeps
    // its mapping alive after the handle is closed.
    shm::Object* mapping;
    uint8* view;
};

qelSharedMemory::qelSharedMemory() : mImpl(std::make_unique<Impl>())
{
}

qelSharedMemory::qelSharedMemory(const char* name, uint32 size) : mImpl(std::make_unique<Impl>())
{
    connect(name, size);
}

qelSharedMemory::~qelSharedMemory()
{
    platform::thread::ForcedEndHeldOff heldOff;
    disconnect();
}

bool qelSharedMemory::connect(const char* name, uint32 size)
{
    if (isConnected())
    {
        return true;
    }
    // A null name would make an unnamed mutex guarding the mapping named "memory".
    if (name == nullptr)
    {
        return false;
    }
    bool locked = false;
    try
    {
        qelString mutexName;
        qelString memoryName;
        getNames(name, mutexName, memoryName);
        mImpl->mutex = std::make_unique<qelMutex>(mutexName.c_str());

        // Held from before the mapping exists until it is filled: nobody else can use a mapping
        // that is not filled yet.
        lock();
        locked = true;

        bool isNew = false;
        if (size != 0)
        {
            shm::Request request{shm::Kind::Memory, size, false};
            bool existed = false;
            mImpl->mapping = shm::create(request, memoryName.c_str(), keepZeroes, existed);
            if (mImpl->mapping == nullptr)
            {
                throw CREATE_FAILED;
            }
            isNew = !existed;
        }
        else
        {
            // No mapping of size 0 can be made, but an existing one can be opened.
            mImpl->mapping = shm::open(openRequest(), memoryName.c_str());
            if (mImpl->mapping == nullptr)
            {
                throw CREATE_OR_OPEN_FAILED;
            }
        }

        uint8* view = static_cast<uint8*>(shm::payload(mImpl->mapping));
        if (view == nullptr)
        {
            throw MAP_VIEW_FAILED;
        }
        shm::addReference(mImpl->mapping);
        mImpl->view = view;

        if (isNew)
        {
            uint32 fill = getSize();
            if (fill != 0)
            {
                std::memset(mImpl->view, 0, fill);
            }
        }
        unlock();
        return true;
    }
    catch (...)
    {
        platform::thread::ForcedEndHeldOff heldOff;
        mImpl->unmapAndClose();
        if (locked)
        {
            unlock();
        }
        mImpl->mutex.reset();
        if (platform::thread::caughtForcedEnd())
        {
            throw; // a forced end goes on unwinding: swallowed, it would abort the process
        }
        return false;
    }
}

bool qelSharedMemory::disconnect()
{
    if (!isConnected())
    {
        return true;
    }
    bool ok = true;
    lock();
    mImpl->unmapAndClose();
    unlock();
    mImpl->mutex.reset();
    return ok;
}

bool qelSharedMemory::isConnected()
{
    lock();
    bool connected = mImpl->view != nullptr;
    unlock();
    return connected;
}

uint32 qelSharedMemory::getSize()
{
    if (mImpl->view == nullptr)
    {
        return 0;
    }
    lock();
    uint64 region = shm::regionSize(mImpl->mapping);
    unlock();
    // A region of 4 GiB does not fit: report the largest size that does rather than wrap to 0.
    return region > MAX_UINT32 ? MAX_UINT32 : static_cast<uint32>(region);
}

uint8* qelSharedMemory::getBuffer()
{
    return mImpl->view;
}

void qelSharedMemory::lock()
{
    if (mImpl->mutex != nullptr)
    {
        mImpl->mutex->reserve();
    }
}

void qelSharedMemory::unlock()
{
    if (mImpl->mutex != nullptr)
    {
        mImpl->mutex->release();
    }
}

bool qelSharedMemory::exist(const char* name)
{
    if (name == nullptr)
    {
        return false;
    }
    try
    {
        qelString mutexName;
        qelString memoryName;
        getNames(name, mutexName, memoryName);
        shm::Object* mapping = shm::open(openRequest(), memoryName.c_str());
        if (mapping == nullptr)
        {
            return false;
        }
        shm::release(mapping);
        return true;
    }
    catch (...)
    {
        if (platform::thread::caughtForcedEnd())
        {
            throw;
        }
        return false;
    }
}

void qelSharedMemory::getNames(const char* name, qelString& mutexName, qelString& memoryName)
{
    mutexName = "mutex";
    mutexName += name;
    memoryName = "memory";
    memoryName += name;
}
} // namespace QELLIB
