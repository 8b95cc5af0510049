#include "qelPlatformShm.h"

#include "qelPlatform.h"
#include "qelPlatformThread.h"
#include "internal/qelPlatformRetry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace shm
{
struct Object
{
    std::string key;          // the file name, unique per kind and name
    int fd = -1;              // holds this process's read lock on the file
    pid_t process = getpid(); // a child made by fork shares fd's lock with us and must not touch it
    void* base = nullptr;
    size_t mapLength = 0;
    void* payload = nullptr;
    uint64 payloadSize = 0;
    uint32 references = 0;
    std::atomic<uint32> pins{0};
};

uint64 pageSize()
{
    static const uint64 size = static_cast<uint64>(sysconf(_SC_PAGESIZE));
    return size;
}

namespace
{
constexpr uint32 kMagic = 0x4F4C4551; // "QELO"
constexpr uint16 kVersion = 1;
constexpr size_t kMaxFileName = 255;
constexpr size_t kMaxName = 32767;
// Far beyond any payload the library asks for; keeps every size computation below overflow.
constexpr uint64 kMaxPayload = uint64(1) << 46;
const char* const kDirectory = "/dev/shm/";

struct Header
{
    uint32 magic;
    uint16 version;
    uint16 kind;
    uint32 nameLength;
    uint32 reserved;
    uint64 payloadOffset;
    uint64 payloadSize;
};
static_assert(sizeof(Header) == 32, "the header layout is fixed");

struct Registry
{
    std::mutex lock;
    std::unordered_map<std::string, Object*> objects;
    std::vector<Object*> retained; // pinned at their last close: kept mapped for the process's life
};

Registry& registry()
{
    // Never destroyed: objects may be released by static destructors of other libraries.
    static Registry* instance = new Registry;
    return *instance;
}

uint64 roundUp(uint64 value, uint64 unit)
{
    return (value + unit - 1) / unit * unit;
}

const char* kindWord(Kind kind)
{
    switch (kind)
    {
    case Kind::Mutex:
        return "mutex";
    case Kind::Memory:
        return "memory";
    }
    return "object";
}

std::string escape(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name)
    {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
        if (keep)
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// FNV-1a, 128 bits: stable across processes and builds, which is all a file name needs; the full
// name in the header settles any collision.
std::string hash128(const std::string& name)
{
    __extension__ typedef unsigned __int128 uint128;
    const uint128 prime = (uint128(1) << 88) + 0x13B;
    uint128 value = (uint128(0x6C62272E07BB0142ULL) << 64) | 0x62B821756295C58DULL;
    for (unsigned char c : name)
    {
        value ^= c;
        value *= prime;
    }
    static const char hex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 31; i >= 0; --i)
    {
        out[static_cast<size_t>(i)] = hex[static_cast<unsigned>(value & 15)];
        value >>= 4;
    }
    return out;
}

std::string shmName(const std::string& key)
{
    return "/" + key;
}

// An OFD lock on the whole file; 0 or the errno. Conflicts give EAGAIN (or EACCES).
int ofdLock(int fd, short type, bool wait)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof(lock));
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return internal::retryOnInterrupt(fcntl, fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool isConflict(int error)
{
    return error == EAGAIN || error == EACCES;
}

// Only regular files of our own user are ours.
int checkOwnFile(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        return errno;
    }
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() ? 0 : EACCES;
}

// Removes the file only when the name still leads to the file we hold open.
void removeIfSame(const std::string& key, int fd)
{
    struct stat held;
    struct stat named;
    if (fstat(fd, &held) == 0 && lstat((kDirectory + key).c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
    {
        shm_unlink(shmName(key).c_str());
    }
}

// The per-user guard: an exclusive OFD lock for the life of the object.
class Guard
{
public:
    Guard()
    {
        std::string key = "qel." + std::to_string(geteuid()) + ".guard";
        mFd = shm_open(shmName(key).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (mFd < 0)
        {
            mError = errno;
            return;
        }
        mError = checkOwnFile(mFd);
        if (mError == 0)
        {
            mError = ofdLock(mFd, F_WRLCK, true);
        }
        if (mError != 0)
        {
            close(mFd);
            mFd = -1;
        }
    }
    ~Guard()
    {
        thread::ForcedEndHeldOff heldOff;
        if (mFd >= 0)
        {
            close(mFd); // drops the lock
        }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    int error() const { return mError; }

private:
    int mFd = -1;
    int mError = 0;
};

int checkName(const Request& request, const std::string& name)
{
    if (name.empty() || request.payloadSize == 0 || request.payloadSize > kMaxPayload)
    {
        return EINVAL;
    }
    return name.size() > kMaxName ? ENAMETOOLONG : 0;
}

uint64 payloadOffsetFor(const std::string& name)
{
    return roundUp(sizeof(Header) + name.size(), pageSize());
}

// The way out of create and open on a failure: the one place their last error is set.
Object* fail(int error)
{
    setLastError(static_cast<uint32>(error));
    return nullptr;
}

// A new file that we created (O_EXCL) under the guard: size, header, payload, then our read lock.
int initialiseNew(int fd, const Request& request, const std::string& name, const Initialiser& initialise,
                  Object& object)
{
    // Exactly owner-only, whatever the umask.
    if (fchmod(fd, 0600) != 0)
    {
        return errno;
    }
    int error = ofdLock(fd, F_WRLCK, false);
    if (error != 0)
    {
        return error;
    }
    uint64 offset = payloadOffsetFor(name);
    uint64 total = offset + roundUp(request.payloadSize, pageSize());
    error = posix_fallocate(fd, 0, static_cast<off_t>(total));
    if (error != 0)
    {
        return error;
    }
    void* base = mmap(nullptr, static_cast<size_t>(total), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED)
    {
        return errno;
    }
    Header header;
    std::memset(&header, 0, sizeof(header));
    header.magic = kMagic;
    header.version = kVersion;
    header.kind = static_cast<uint16>(request.kind);
    header.nameLength = static_cast<uint32>(name.size());
    header.payloadOffset = offset;
    header.payloadSize = request.payloadSize;
    std::memcpy(base, &header, sizeof(header));
    std::memcpy(static_cast<char*>(base) + sizeof(header), name.data(), name.size());

    void* payload = static_cast<char*>(base) + offset;
    // The initialiser speaks through the last error (its contract): cleared first, so that its own
    // failure can be told from an older one.
    setLastError(0);
    if (!initialise || !initialise(payload, request.payloadSize))
    {
        error = initialise ? static_cast<int>(getLastError()) : 0;
        munmap(base, static_cast<size_t>(total));
        return error != 0 ? error : EINVAL;
    }
    // Write to read: cannot conflict, no one else has seen the file yet.
    error = ofdLock(fd, F_RDLCK, false);
    if (error != 0)
    {
        munmap(base, static_cast<size_t>(total));
        return error;
    }
    object.base = base;
    object.mapLength = static_cast<size_t>(total);
    object.payload = payload;
    object.payloadSize = request.payloadSize;
    return 0;
}

// An existing file, under the guard. 0: live, attached with our read lock. ENOENT: it was stale
// and is gone. Anything else: it cannot be used.
int attachExisting(int fd, const Request& request, const std::string& name, Object& object)
{
    int error = checkOwnFile(fd);
    if (error != 0)
    {
        return error;
    }
    error = ofdLock(fd, F_WRLCK, false);
    if (error == 0)
    {
        // Nobody holds it: left behind by a crash (or a creator that died half-way).
        removeIfSame(object.key, fd);
        return ENOENT;
    }
    if (!isConflict(error))
    {
        return error;
    }
    error = ofdLock(fd, F_RDLCK, false);
    if (error != 0)
    {
        return error;
    }

    Header header;
    if (pread(fd, &header, sizeof(header), 0) != static_cast<ssize_t>(sizeof(header)))
    {
        return EINVAL;
    }
    bool valid = header.magic == kMagic && header.version == kVersion &&
                 header.kind == static_cast<uint16>(request.kind) && header.nameLength == name.size() &&
                 header.payloadOffset == payloadOffsetFor(name) && header.payloadSize != 0 &&
                 header.payloadSize <= kMaxPayload && (!request.exactSize || header.payloadSize == request.payloadSize);
    if (!valid)
    {
        return EINVAL;
    }
    std::string stored(name.size(), '\0');
    if (pread(fd, &stored[0], stored.size(), sizeof(header)) != static_cast<ssize_t>(stored.size()) || stored != name)
    {
        return EINVAL;
    }
    uint64 total = header.payloadOffset + roundUp(header.payloadSize, pageSize());
    struct stat info;
    if (fstat(fd, &info) != 0 || static_cast<uint64>(info.st_size) != total)
    {
        return EINVAL;
    }
    void* base = mmap(nullptr, static_cast<size_t>(total), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED)
    {
        return errno;
    }
    object.base = base;
    object.mapLength = static_cast<size_t>(total);
    object.payload = static_cast<char*>(base) + header.payloadOffset;
    object.payloadSize = header.payloadSize;
    return 0;
}

// An object this process uses already, or null (with *error set when it cannot be used).
Object* findKnown(Registry& reg, const std::string& key, const Request& request, int* error)
{
    *error = 0;
    auto it = reg.objects.find(key);
    if (it == reg.objects.end())
    {
        return nullptr;
    }
    Object* object = it->second;
    if (object->process != getpid())
    {
        // Inherited through fork: this process gets an object (and a lock) of its own.
        reg.objects.erase(it);
        return nullptr;
    }
    if (request.exactSize && object->payloadSize != request.payloadSize)
    {
        *error = EINVAL;
        return nullptr;
    }
    ++object->references;
    return object;
}

Object* enter(Registry& reg, Object* object)
{
    object->references = 1;
    reg.objects[object->key] = object;
    return object;
}
} // namespace

std::string fileName(Kind kind, const std::string& name)
{
    std::string prefix = "qel." + std::to_string(geteuid()) + "." + kindWord(kind);
    std::string escaped = prefix + "." + escape(name);
    return escaped.size() <= kMaxFileName ? escaped : prefix + "~" + hash128(name);
}

std::string filePath(Kind kind, const std::string& name)
{
    return kDirectory + fileName(kind, name);
}

Object* create(const Request& request, const std::string& name, const Initialiser& initialise, bool& existed)
{
    existed = false;
    int error = checkName(request, name);
    if (error != 0)
    {
        return fail(error);
    }
    std::string key = fileName(request.kind, name);
    Registry& reg = registry();
    std::lock_guard<std::mutex> hold(reg.lock);
    if (Object* known = findKnown(reg, key, request, &error))
    {
        existed = true;
        return known;
    }
    if (error != 0)
    {
        return fail(error);
    }
    Guard guard;
    if (guard.error() != 0)
    {
        return fail(guard.error());
    }
    // A stale file is replaced; a few rounds cover files that others remove meanwhile.
    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<Object> object(new Object);
        object->key = key;
        int fd = shm_open(shmName(key).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            error = initialiseNew(fd, request, name, initialise, *object);
            if (error != 0)
            {
                removeIfSame(key, fd);
                close(fd);
                return fail(error);
            }
            object->fd = fd;
            return enter(reg, object.release());
        }
        if (errno != EEXIST)
        {
            return fail(errno);
        }
        fd = shm_open(shmName(key).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0)
        {
            if (errno == ENOENT)
            {
                continue;
            }
            return fail(errno);
        }
        error = attachExisting(fd, request, name, *object);
        if (error == 0)
        {
            object->fd = fd;
            existed = true;
            return enter(reg, object.release());
        }
        close(fd);
        if (error != ENOENT)
        {
            return fail(error);
        }
    }
    return fail(EAGAIN);
}

Object* open(const Request& request, const std::string& name)
{
    int error = checkName(request, name);
    if (error != 0)
    {
        return fail(error);
    }
    std::string key = fileName(request.kind, name);
    Registry& reg = registry();
    std::lock_guard<std::mutex> hold(reg.lock);
    if (Object* known = findKnown(reg, key, request, &error))
    {
        return known;
    }
    if (error != 0)
    {
        return fail(error);
    }
    Guard guard;
    if (guard.error() != 0)
    {
        return fail(guard.error());
    }
    int fd = shm_open(shmName(key).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
    {
        return fail(errno);
    }
    std::unique_ptr<Object> object(new Object);
    object->key = key;
    error = attachExisting(fd, request, name, *object);
    if (error != 0)
    {
        close(fd);
        return fail(error);
    }
    object->fd = fd;
    return enter(reg, object.release());
}

void addReference(Object* object)
{
    std::lock_guard<std::mutex> hold(registry().lock);
    ++object->references;
}

void release(Object* object)
{
    if (object == nullptr)
    {
        return;
    }
    Registry& reg = registry();
    std::lock_guard<std::mutex> hold(reg.lock);
    if (--object->references > 0)
    {
        return;
    }
    auto it = reg.objects.find(object->key);
    if (it != reg.objects.end() && it->second == object)
    {
        reg.objects.erase(it);
    }
    if (object->process != getpid())
    {
        // Inherited through fork: the lock belongs to the open file description we share with the
        // parent, which still uses the object. Only our descriptor goes.
        close(object->fd);
        object->fd = -1;
    }
    else
    {
        Guard guard;
        // Read to write succeeds only when no other process holds the object: then it is gone.
        if (guard.error() == 0 && ofdLock(object->fd, F_WRLCK, false) == 0)
        {
            removeIfSame(object->key, object->fd);
        }
        close(object->fd);
        object->fd = -1;
    }
    if (object->pins.load() != 0)
    {
        reg.retained.push_back(object);
        return;
    }
    munmap(object->base, object->mapLength);
    delete object;
}

void* payload(const Object* object)
{
    return object->payload;
}

uint64 payloadSize(const Object* object)
{
    return object->payloadSize;
}

std::atomic<uint32>& pins(Object* object)
{
    return object->pins;
}

uint64 regionSize(const Object* object)
{
    return roundUp(object->payloadSize, pageSize());
}
} // namespace shm
} // namespace platform
} // namespace QELLIB
