#pragma once
// Named memory that every process of the same user sees at once, guarded by a named system mutex.
//
// A name N gives the mutex "mutex"N and the mapping "memory"N, both objects in /dev/shm. The
// mapping exists while some process is connected to it, also after the last one crashed without
// disconnecting: a later connect then starts on a new, zero-filled mapping.
//
// connect takes the mutex before it creates or opens the mapping and holds it until the zero fill
// of a new mapping is done, so a second process never sees the mapping before it is filled. Every
// failure of connect is reported as false and leaves the object holding nothing: a null name, a
// name too long for the system, a size of 0 when no mapping of that name exists, a full /dev/shm.
// A mapping that exists keeps its own size, whatever size is passed.
//
// The mutex is re-entrant for its owning thread, so a caller inside lock() may call isConnected,
// getSize and disconnect. One object is not guarded against two threads of one process.

#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
class qelString;

class QEL_API qelSharedMemory
{
public:
    qelSharedMemory();
    // Connects at once; ask isConnected() for the result.
    qelSharedMemory(const char* name, uint32 size);
    virtual ~qelSharedMemory();

    qelSharedMemory(const qelSharedMemory&) = delete;
    qelSharedMemory& operator=(const qelSharedMemory&) = delete;

    // True when connected, also when already connected (the name and size are then ignored).
    virtual bool connect(const char* name, uint32 size);
    // True when nothing was connected or everything was let go; never connected afterwards.
    virtual bool disconnect();
    virtual bool isConnected();
    // The mapping's size rounded up to whole pages (at most 4294967295); 0 when not connected.
    virtual uint32 getSize();
    // The first shared byte, null when not connected. Takes no lock.
    virtual uint8* getBuffer();
    // The named mutex, for callers guarding their own use of the bytes; nothing when not connected.
    virtual void lock();
    virtual void unlock();

    // True while some process is connected with that name. Creates nothing.
    static bool exist(const char* name);

private:
    class Impl;

    static void getNames(const char* name, qelString& mutexName, qelString& memoryName);

    std::unique_ptr<Impl> mImpl;
};
} // namespace QELLIB
