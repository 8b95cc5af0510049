#pragma once
// The one door of qelLib to the operating system. Only this layer includes POSIX or Linux headers;
// the library's classes call these functions. Functions are grouped by service in namespaces of
// QELLIB::platform (fs, sync, ...), one header per service. This header holds what every service
// shares: the thread's last error and the handle table.
//
// Decisions where the Windows design has no Linux counterpart:
// - The last error is an errno value kept per thread (like GetLastError); 0 means success.
//   ERROR_ALREADY_EXISTS is EEXIST, a missing file or drive ENOENT, a refused access EACCES.
// - A handle is a 32-bit id in one process-wide table; 0 is the null handle. A stale handle is
//   harmless: every call on it fails with EBADF (see the handle table below for how long a value
//   stays retired).
//
// Errors inside the layer, one convention:
// - A function inside the layer (a helper, a private member) that can fail returns 0 or an errno
//   value; any other result goes through an out-parameter. It never sets or reads the thread's
//   last error.
// - The exported function, the layer's public edge, sets the last error once from that value with
//   internal::succeedOrSetLastError (internal/qelPlatformErrors.h). On success it leaves the last
//   error alone unless its contract gives a value for success (createFile: EEXIST or 0).
// - The handle table's lookups below are exported and set EBADF themselves; a helper using them
//   still returns EBADF. An exported function failing because another exported one it called
//   failed (toNativePath) returns at once: the callee has set the last error already.
// - A callback whose public contract speaks through the last error (shm::Initialiser, a message box
//   responder) is an edge too: it sets the last error from the value its helpers return, and the
//   code that calls it is the one place inside that reads the last error.
// - Interrupted system calls are retried with internal/qelPlatformRetry.h, never by hand; close()
//   is never retried (on Linux the descriptor is gone even when it reports EINTR).

#include "qelTypes.h"
#include "internal/qelExactClass.h"

#include <memory>
#include <string>

namespace QELLIB
{
namespace platform
{
// Thread's last error (GetLastError / SetLastError).
QEL_API uint32 getLastError();
QEL_API void setLastError(uint32 error);

// System error text as FormatMessage gives it: the text followed by "\r\n". A Windows Sockets number
// (qelPlatformNet.h) reads as its errno's text, or its own where Linux has no errno for it.
QEL_API std::string getErrorText(uint32 error);

// BCryptGenRandom: count bytes from the system's random source (getrandom), for nonces and keys.
// False with the last error when the source cannot give them all.
QEL_API bool getRandomBytes(void* buffer, size_t count);

typedef uint32 Handle;
constexpr Handle NULL_HANDLE = 0;

// The handle table. Decisions:
// - A handle is slot + generation: the low 20 bits index a slot (never 0, so no handle is 0), the
//   next 11 bits count how often the slot was handed out (modulo 2048), and the top bit is never
//   set: every handle lies in 1 to 2^31-1, so socket ids can hold them as signed 32-bit numbers
//   (never 0 or -1). Up to 2^20 - 1 handles are open at once; registering one more fails with
//   EMFILE.
// - A closed handle's slot is reused only after every call through it has ended, and then only
//   once 4096 other closed slots wait before it (first closed, first reused), with the next
//   generation. So a stale value answers EBADF until at least 4096 x 2048 further closes; it never
//   reaches a new object while a call through it may still be in progress, and when the
//   generation wraps a live handle is never handed out again (its slot is not free).
// - Using a handle (HandleUse) takes no lock: it counts itself in the table slot, an atomic add on
//   the slot's own line. Closing marks the slot closed and frees it when no use is counted;
//   otherwise the last user leaving frees it. So closing costs the same whatever the number of
//   threads, and the object's clean-up runs after the last call in progress, on the thread that
//   ended it, outside any lock of the table.
// - closeHandle returns at once; objects handed out by lookupHandle live on as shared pointers, held
//   ones (holdHandle) until they are let go.

// Any object a handle can name. Kinds derive from it.
class QEL_API HandleObject
{
public:
    virtual ~HandleObject();
};

// Enters an object into the table; returns its new handle, or NULL_HANDLE (last error EMFILE, the
// object released) when the table is full.
QEL_API Handle registerHandle(std::shared_ptr<HandleObject> object);
// The object behind a handle, or null (last error EBADF) when the handle is null, stale or closed.
QEL_API std::shared_ptr<HandleObject> lookupHandle(Handle handle);
// CloseHandle: removes the handle; the object goes when its last user lets it go.
QEL_API bool closeHandle(Handle handle);

// Test seam: every slot waiting for reuse takes this generation (modulo 2048), so that a test can
// reach the generation's wrap without 4096 x 2048 closes.
QEL_API void setFreedHandleGenerations(uint32 generation);

// One call's use of a handle: while it lives the object stays alive, also when another thread
// closes the handle. Scoped on one thread; uses nest.
class QEL_API HandleUse
{
public:
    // Null (last error EBADF) when the handle is null, stale or closed.
    explicit HandleUse(Handle handle);
    ~HandleUse();
    HandleUse(const HandleUse&) = delete;
    HandleUse& operator=(const HandleUse&) = delete;

    // The object, or null.
    HandleObject* object() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    friend std::shared_ptr<HandleObject> lookupHandle(Handle handle);

    HandleObject* mObject;
    void* mSlot;
    Handle mHandle;
};

// A use that outlasts one call and may pass between threads, for the owner of a handle who uses it
// often: the object (null, last error EBADF, for a bad handle) stays alive until unholdHandle, also
// when the handle is closed meanwhile. Counted in the table; every hold must be ended.
QEL_API HandleObject* holdHandle(Handle handle);
// Ends one hold of holdHandle; may run the object's clean-up when the handle is closed.
QEL_API void unholdHandle(Handle handle);

// A use of a handle of kind T: null (last error EBADF) when the handle names another kind.
template <class T>
class HandleUseAs
{
public:
    explicit HandleUseAs(Handle handle) : mUse(handle), mObject(cast(mUse.object()))
    {
        if (mObject == nullptr && mUse)
        {
            setLastError(9 /* EBADF */);
        }
    }

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    static T* cast(HandleObject* object)
    {
        // The exact kind is the usual case; its check is one comparison of type names.
        if (object == nullptr || rtti::isExactly<T>(*object))
        {
            return static_cast<T*>(object);
        }
        return dynamic_cast<T*>(object);
    }

    HandleUse mUse;
    T* mObject;
};

template <class T>
std::shared_ptr<T> lookupHandleAs(Handle handle)
{
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(lookupHandle(handle));
    if (!object && handle != NULL_HANDLE)
    {
        setLastError(9 /* EBADF */);
    }
    return object;
}
} // namespace platform
} // namespace QELLIB
