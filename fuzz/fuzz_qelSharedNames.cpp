// Arbitrary object names for qelMutex and qelSharedMemory. Besides crashes, these abort:
// - an object whose file is not one owner-only file right in /dev/shm, named by the escaped name
//   or, when that is too long, by the 128-bit hash; anything made at the name taken as a path;
// - one name giving two objects (a second create must find the first, a second thread must find
//   it held; a second shared memory must see the first one's bytes and size), or two names giving
//   one object (a fresh mutex, a zero-filled memory untouched by the other's writes);
// - a name longer than the system takes that is not refused, or a shorter one that is;
// - anything of either name left once the objects are gone.
//
// Input: a control byte (bits 0-2: how often the first text repeats, up to a name beyond the
// length limit; bits 3-4: the memory size; bit 5: the second memory only opens), then the two
// texts, separated by a NUL. Every name gets this process's prefix, so runs in parallel never meet.

#include "qelMutex.h"
#include "qelPlatform.h"
#include "qelPlatformShm.h"
#include "qelPlatformSync.h"
#include "qelSharedMemory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace QELLIB;
namespace shm = platform::shm;
namespace psync = platform::sync;

namespace
{
constexpr std::size_t MAX_NAME = 32767;
constexpr std::size_t MAX_FILE_NAME = 255;
constexpr std::size_t LONGEST = 40000; // past the limit, and no further

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::string prefix()
{
    static const std::string text = "qelfuzz." + std::to_string(::getpid()) + ".";
    return text;
}

bool present(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool isHex(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Written apart from the library: [A-Za-z0-9._-] kept, any other byte as %XX.
std::string escaped(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '-')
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

// A name and the file its object must live in, found once: long names cost to escape.
struct Named
{
    std::string name;
    std::string path;

    Named(shm::Kind kind, const std::string& text) : name(text), path(shm::filePath(kind, text))
    {
        const std::string word = kind == shm::Kind::Mutex ? "mutex" : "memory";
        const std::string stem = "qel." + std::to_string(::geteuid()) + "." + word;
        check(path.compare(0, 9, "/dev/shm/") == 0);
        const std::string file = path.substr(9);
        check(file.size() <= MAX_FILE_NAME && file.find('/') == std::string::npos);
        const std::string plain = stem + "." + escaped(name);
        if (plain.size() <= MAX_FILE_NAME)
        {
            check(file == plain);
        }
        else
        {
            check(file.size() == stem.size() + 33 && file.compare(0, stem.size() + 1, stem + "~") == 0 &&
                  isHex(file.substr(stem.size() + 1)));
        }
    }
};

void checkLive(const Named& object)
{
    struct stat info;
    check(::lstat(object.path.c_str(), &info) == 0);
    check(S_ISREG(info.st_mode) && (info.st_mode & 0777) == 0600 && info.st_uid == ::geteuid());
}

bool allZero(const uint8* bytes, uint32 size)
{
    for (uint32 i = 0; i < size; ++i)
    {
        if (bytes[i] != 0)
        {
            return false;
        }
    }
    return true;
}

void fuzzMutex(const std::string& firstName, const std::string& secondName)
{
    const Named first(shm::Kind::Mutex, firstName);
    const Named second(shm::Kind::Mutex, secondName);
    check(!qelMutex::exist(first.name.c_str()) && !present(first.path));
    qelMutex* mutex = nullptr;
    try
    {
        mutex = new qelMutex(first.name.c_str());
    }
    catch (const char*)
    {
        check(first.name.size() > MAX_NAME && !present(first.path));
        return;
    }
    check(first.name.size() <= MAX_NAME);
    checkLive(first);
    check(qelMutex::exist(first.name.c_str()));

    // The same name: the same mutex.
    platform::Handle again = psync::createMutex(first.name.c_str());
    check(again != platform::NULL_HANDLE && platform::getLastError() == EEXIST);

    const bool other = second.name != first.name && second.name.size() <= MAX_NAME;
    if (other)
    {
        check(!qelMutex::exist(second.name.c_str()) && second.path != first.path);
    }
    mutex->reserve();
    std::thread peer([&] {
        platform::Handle opened = psync::openMutex(first.name.c_str());
        check(opened != platform::NULL_HANDLE);
        check(psync::waitForMutex(opened, 0) == psync::WAIT_TIMEOUT); // held by the main thread
        check(platform::closeHandle(opened));
        if (other)
        {
            // Another name: a mutex of its own, free.
            platform::Handle fresh = psync::createMutex(second.name.c_str());
            check(fresh != platform::NULL_HANDLE && platform::getLastError() == 0);
            checkLive(second);
            check(psync::waitForMutex(fresh, 0) == psync::WAIT_OBJECT_0);
            check(psync::releaseMutex(fresh));
            check(platform::closeHandle(fresh));
            check(!qelMutex::exist(second.name.c_str()) && !present(second.path));
        }
    });
    peer.join();
    mutex->release();
    check(platform::closeHandle(again));
    check(qelMutex::exist(first.name.c_str()));
    delete mutex;
    check(!qelMutex::exist(first.name.c_str()) && !present(first.path));
}

void fuzzMemory(const std::string& first, const std::string& second, uint32 size, bool secondOpens)
{
    const uint32 page = static_cast<uint32>(shm::pageSize());
    const Named memoryName(shm::Kind::Memory, "memory" + first);
    const Named mutexName(shm::Kind::Mutex, "mutex" + first);
    const Named otherName(shm::Kind::Memory, "memory" + second);
    // The longer of the two objects' names decides.
    const bool fits = memoryName.name.size() <= MAX_NAME;
    check(!qelSharedMemory::exist(first.c_str()));
    qelSharedMemory memory;
    check(memory.connect(first.c_str(), size) == fits);
    if (!fits)
    {
        check(!memory.isConnected() && memory.getBuffer() == nullptr);
        check(!present(mutexName.path) && !present(memoryName.path));
        return;
    }
    const uint32 bytes = memory.getSize();
    check(bytes >= size && bytes % page == 0 && bytes - size < page);
    check(allZero(memory.getBuffer(), bytes));
    checkLive(memoryName);
    checkLive(mutexName);
    check(qelSharedMemory::exist(first.c_str()) && qelMutex::exist(mutexName.name.c_str()));
    memory.getBuffer()[0] = 0xA5;
    memory.getBuffer()[bytes - 1] = 0x5A;

    {
        // The same name: the same bytes and size, whatever size is asked.
        qelSharedMemory same;
        check(same.connect(first.c_str(), secondOpens ? 0 : size + page));
        check(same.getSize() == bytes);
        check(same.getBuffer()[0] == 0xA5 && same.getBuffer()[bytes - 1] == 0x5A);
        same.getBuffer()[1] = 0x3C;
        check(memory.getBuffer()[1] == 0x3C);
    }
    check(qelSharedMemory::exist(first.c_str()));

    if (second != first && otherName.name.size() <= MAX_NAME)
    {
        check(otherName.path != memoryName.path);
        qelSharedMemory other;
        // Opening only finds nothing to open.
        check(other.connect(second.c_str(), secondOpens ? 0 : size) == !secondOpens);
        if (secondOpens)
        {
            check(!qelSharedMemory::exist(second.c_str()) && !present(otherName.path));
        }
        else
        {
            check(other.getBuffer() != memory.getBuffer());
            check(allZero(other.getBuffer(), other.getSize()));
            other.getBuffer()[0] = 0x11;
            check(memory.getBuffer()[0] == 0xA5);
            checkLive(otherName);
        }
    }
    check(second == first || !present(otherName.path));
    check(memory.disconnect());
    check(!memory.isConnected() && memory.getSize() == 0);
    check(!qelSharedMemory::exist(first.c_str()) && !qelMutex::exist(mutexName.name.c_str()));
    check(!present(memoryName.path) && !present(mutexName.path));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    static const std::size_t REPEATS[8] = {1, 1, 1, 2, 16, 64, 300, 40000};
    static const uint32 SIZES[4] = {1, 4095, 4096, 3 * 4096 + 5};
    const uint8 control = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string text = rest.substr(0, nul);
    std::string otherText = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
    otherText = otherText.substr(0, otherText.find('\0'));

    std::string first = prefix();
    for (std::size_t i = 0; i < REPEATS[control & 7] && first.size() < LONGEST && !text.empty(); ++i)
    {
        first += text;
    }
    first = first.substr(0, LONGEST);
    const std::string second = prefix() + otherText;

    // Taken as paths from the current folder, the names must lead to nothing new.
    const bool firstThere = present(first);
    const bool secondThere = present(second);
    fuzzMutex(first, second);
    fuzzMemory(first, second, SIZES[(control >> 3) & 3], (control & 0x20) != 0);
    check(present(first) == firstThere && present(second) == secondThere);
    return 0;
}
