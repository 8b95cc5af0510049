#pragma once
// Named system objects (named mutexes and named shared memory) as files in /dev/shm.
//
// Decisions:
// - Name space: per user, like the session name space of Windows. An object of kind K named N is
//   the file /dev/shm/qel.<uid>.<K>.<escape(N)>; escape keeps [A-Za-z0-9._-] and writes every other
//   byte as %XX (upper-case hex), so '/' and '%' are harmless and distinct names stay distinct. When
//   that file name would be longer than 255 bytes, the file is /dev/shm/qel.<uid>.<K>~<hash>, the
//   hash being 128 bits (FNV-1a) in hex; '~' never occurs in an escaped name, so the two forms never
//   meet. Kinds have their own word ("mutex", "memory"), so a mutex and a memory of one name never
//   meet either. An empty name is not a name (EINVAL); names longer than 32767 bytes fail
//   (ENAMETOOLONG).
// - Files are created owner-only (0600, also under a wider umask) through shm_open with O_NOFOLLOW
//   and O_CLOEXEC; a file that is not a regular file of the caller's effective user is refused
//   (EACCES), so nobody can plant an object for us.
// - Layout: a header (magic, version, kind, name length, payload offset and size), the full name,
//   then the payload at a page boundary, all in native byte order (the file never leaves the
//   machine). The file is sized with posix_fallocate, so a full /dev/shm fails the creation (ENOSPC)
//   instead of raising SIGBUS on first touch.
// - Lifetime as Windows: an object exists while some process holds a handle to it, also after its
//   last holder crashed. A process that uses an object holds an open-file-description read lock on
//   its file; the kernel drops it when the process dies, so no count is left behind by a crash.
//   Create, open and the last close run under an exclusive OFD lock on the per-user guard file
//   /dev/shm/qel.<uid>.guard (an OFD lock, so it also orders threads of one process, and a crash
//   releases it). A file on which a write lock can be had is held by nobody: it is stale. Open then
//   removes it and fails (ENOENT); create removes it and makes a new file in its place rather than
//   re-initialising it, so a process that still maps the old file (see retained mappings) is never
//   written through. The last close in a process drops its lock and removes the file when no other
//   process holds one.
// - A live object whose header does not match (magic, version, kind, payload size, full name) fails
//   with EINVAL and is left alone.
// - One mapping per object and process, shared by every user of the object in the process (counted
//   references). An object can be pinned: a use of its payload that can outlive the references
//   (a thread of this process holding a mutex that lives in it). When the last reference goes while
//   the object is pinned, its lock is dropped and the file removed as usual, but the mapping is kept
//   for the life of the process: glibc's robust list of the holding thread still points into it.
// - fork without exec: the child shares the parent's open file descriptions and so its locks. The
//   child never drops, converts or removes what it inherited (its exit would otherwise free the
//   parent's live object); creating or opening the name in the child gives it an object of its own.
// - Sizes: an existing object keeps its own payload size unless the request asks for an exact one.
//   A view of the payload is its size rounded up to whole pages (what VirtualQuery reports); the
//   bytes beyond the payload size up to the page end are mapped and zero like the rest.

#include "qelTypes.h"

#include <atomic>
#include <functional>
#include <string>

namespace QELLIB
{
namespace platform
{
namespace shm
{
enum class Kind : uint16
{
    Mutex = 1,
    Memory = 2
};

struct Request
{
    Kind kind;
    uint64 payloadSize; // the payload of a new object (not 0)
    bool exactSize;     // an existing object must have this payload size; otherwise its own is taken
};

// One named object as this process sees it.
struct Object;

// Fills the payload of a new object (zero bytes when called). Returns false with the thread's last
// error set when it cannot; the object is then removed.
typedef std::function<bool(void* payload, uint64 size)> Initialiser;

// Open-or-create (CreateMutexA, CreateFileMappingA): a referenced object, with existed telling
// whether it was live already (in this process or another). Null with the last error set on failure.
QEL_API Object* create(const Request& request, const std::string& name, const Initialiser& initialise, bool& existed);
// Open only (OpenMutexA, OpenFileMappingA): null and ENOENT when absent or stale. Never creates.
QEL_API Object* open(const Request& request, const std::string& name);
// Another reference to an object the caller already references.
QEL_API void addReference(Object* object);
// Drops a reference; the last one in the process closes the object (see the top comment).
QEL_API void release(Object* object);

QEL_API void* payload(const Object* object);
QEL_API uint64 payloadSize(const Object* object);
// Uses of the payload that may outlive the references (see the top comment).
QEL_API std::atomic<uint32>& pins(Object* object);
// The system's page size in bytes.
QEL_API uint64 pageSize();
// The mapped region that starts at the payload: its size rounded up to whole pages.
QEL_API uint64 regionSize(const Object* object);

// Where an object of that kind and name lives (for tests and diagnostics).
QEL_API std::string fileName(Kind kind, const std::string& name);
QEL_API std::string filePath(Kind kind, const std::string& name);
} // namespace shm
} // namespace platform
} // namespace QELLIB
