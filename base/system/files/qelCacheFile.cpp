#include "qelCacheFile.h"

#include "qelFile.h"

#include <cstring>

namespace QELLIB
{
template class qelCacheT<qelString, qelCacheFile::FILE_DATA>;

namespace
{
using Cache = qelCacheT<qelString, qelCacheFile::FILE_DATA>;

constexpr int DEFAULT_TTL = 3600;

// Copies from into to. The buffer's assignment would allocate anew and first copy the old bytes
// over; here a buffer of the right size is filled in place, any other is allocated without a copy.
// False when the allocation fails: to is then empty.
bool copyData(const qelCacheFile::FILE_DATA& from, qelCacheFile::FILE_DATA& to)
{
    const uint32 size = from.content.getSize();
    if (to.content.getBuffer() == nullptr || to.content.getSize() != size)
    {
        if (!to.content.allocate(size))
        {
            to.size = 0;
            return false;
        }
    }
    if (size > 0)
    {
        std::memcpy(to.content.getBuffer(), from.content.getBuffer(), size);
    }
    to.size = from.size;
    return true;
}

// Drops the entry of key: purge removes an item whose expiry lies in the past.
void drop(Cache& cache, const qelString& key)
{
    cache.touch(key, qelTime(0));
    cache.purge();
}
} // namespace

class qelCacheFile::Impl
{
public:
    virtual ~Impl() {}

    Cache cache;
    int ttl = DEFAULT_TTL;
};

qelCacheFile::qelCacheFile() : mImpl(new Impl)
{
}

qelCacheFile::~qelCacheFile()
{
}

void qelCacheFile::clear()
{
    mImpl->cache.clear();
}

bool qelCacheFile::retreive(const char* path, FILE_DATA& data)
{
    if (path == nullptr)
    {
        return false;
    }
    const qelString key(path);
    const Cache::ITEM* item = mImpl->cache.find(key);
    if (item == nullptr)
    {
        if (!reload(path))
        {
            return false;
        }
        item = mImpl->cache.find(key);
        if (item == nullptr)
        {
            return false;
        }
    }
    return copyData(item->value, data);
}

bool qelCacheFile::reload(const char* path, FILE_DATA& data)
{
    if (path == nullptr)
    {
        return false;
    }
    qelFile file(path);
    if (!file.open(qelFile::READ))
    {
        return false;
    }
    const uint64 announced = file.getSize();
    // FILE_DATA holds 32-bit sizes: a larger file would be cached cut as if whole.
    if (announced > MAX_UINT32)
    {
        return false;
    }
    // One step on the raw time: a time to live of at most 2^31 - 1 seconds cannot wrap 64 bits.
    const uint64 ttl = mImpl->ttl > 0 ? static_cast<uint64>(mImpl->ttl) : 0;
    const qelTime expiry(qelTime::now().getRawTime() + ttl);

    const uint32 size = static_cast<uint32>(announced);
    const qelString key(path);
    Cache& cache = mImpl->cache;
    if (!data.content.allocate(size))
    {
        data.size = 0;
        drop(cache, key);
        return false;
    }
    data.size = size;
    uint8* bytes = data.content.getBuffer();
    const uint32 got = size > 0 ? file.read(bytes, size) : 0;
    if (got < size)
    {
        // The file delivered less than it announced: no stale heap bytes in the rest.
        std::memset(bytes + got, 0, size - got);
    }

    Cache::ITEM* item = cache.find(key);
    if (item == nullptr)
    {
        cache.add(key, FILE_DATA(), expiry);
        item = &cache.at(cache.size() - 1);
    }
    item->expiry = expiry;
    if (!copyData(data, item->value))
    {
        drop(cache, key);
        return false;
    }
    return true;
}

bool qelCacheFile::reload(const char* path)
{
    FILE_DATA discarded;
    return reload(path, discarded);
}

void qelCacheFile::setTTL(int seconds)
{
    mImpl->ttl = seconds;
}

int qelCacheFile::getTTL()
{
    return mImpl->ttl;
}
} // namespace QELLIB
