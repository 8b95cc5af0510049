#pragma once
// A system mutex, unnamed or named. Named mutexes are seen by every process of the same user that
// uses the name; the mutex exists while some handle to it is open. Re-entrant for the owning thread;
// a mutex whose owner ended without release() is taken over by the next reserve().
//
// Failures of the named constructor are thrown as plain const char* texts (not qelException).

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMutex
{
public:
    // Unnamed; a failure leaves a mutex whose reserve() and release() do nothing.
    qelMutex();
    // Creates the named mutex, or opens it when it exists. A null name makes an unnamed one, but
    // unlike the default constructor throws when that fails.
    explicit qelMutex(const char* name);
    // Releases once (a hold of the destroying thread), then closes the handle.
    virtual ~qelMutex();

    qelMutex& operator=(const qelMutex&) = delete;

    // Waits without time-out; the result (taken over from a dead owner or not) is not reported.
    void reserve();
    // Undoes one reserve() of the owning thread; by another thread it has no effect.
    void release();

    // True when a mutex of that name exists now. Never creates one.
    static bool exist(const char* name);

private:
    // Throws "Not supported": a mutex owns its handle and is never copied.
    qelMutex(const qelMutex& other);

    // Holds the handle's mutex for its life, so that reserve and release skip the handle lookup.
    void hold();

    uint32 mHandle; // 0 when there is none
    void* mHeld;    // the mutex behind mHandle, held while mHandle is open; null when there is none
};
} // namespace QELLIB
