#include "qelMapUint64String.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_MAP_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_MAP_POOL_ASAN 1
#endif
#endif
#if defined(QEL_MAP_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace QELLIB
{
namespace
{
// Freed blocks are poisoned under AddressSanitizer, so a use after remove is still reported.
inline void poison(void* block, std::size_t size)
{
#if defined(QEL_MAP_POOL_ASAN)
    ASAN_POISON_MEMORY_REGION(block, size);
#else
    (void)block;
    (void)size;
#endif
}

inline void unpoison(void* block, std::size_t size)
{
#if defined(QEL_MAP_POOL_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
    (void)block;
    (void)size;
#endif
}

// Equal-sized blocks carved from chunks of growing size, with freed blocks kept for reuse; every
// chunk goes back at release() or destruction. The map's nodes come from here so that they lie
// next to each other: from the general heap they would alternate with the text objects that every
// qelString allocates, and a lookup would then cross twice the memory.
class NodePool
{
public:
    NodePool() : mBlockSize(0), mFree(nullptr), mNext(nullptr), mEnd(nullptr) {}

    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    ~NodePool() { release(); }

    // Only blocks of the first size asked for come from the pool.
    bool serves(std::size_t size)
    {
        if (mBlockSize == 0)
        {
            mBlockSize = roundUp(std::max(size, sizeof(FreeBlock)));
        }
        return roundUp(size) == mBlockSize;
    }

    void* allocate()
    {
        if (mFree != nullptr)
        {
            FreeBlock* block = mFree;
            unpoison(block, mBlockSize);
            mFree = block->next;
            return block;
        }
        if (mNext == mEnd)
        {
            addChunk();
        }
        void* block = mNext;
        mNext += mBlockSize;
        return block;
    }

    void deallocate(void* block)
    {
        FreeBlock* freed = static_cast<FreeBlock*>(block);
        freed->next = mFree;
        mFree = freed;
        poison(block, mBlockSize);
    }

    // Every block must have been given back.
    void release()
    {
        for (std::size_t i = 0; i < mChunks.size(); ++i)
        {
            unpoison(mChunks[i], mBlockSize * chunkBlocks(i));
            ::operator delete(mChunks[i]);
        }
        mChunks.clear();
        mFree = nullptr;
        mNext = nullptr;
        mEnd = nullptr;
    }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    static constexpr std::size_t FIRST_CHUNK_BLOCKS = 16;
    static constexpr std::size_t MAX_CHUNK_BLOCKS = 4096;

    static std::size_t roundUp(std::size_t size)
    {
        constexpr std::size_t ALIGNMENT = alignof(std::max_align_t);
        return (size + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    }

    // The number of blocks in chunk i: sizes double from the first up to the largest.
    static std::size_t chunkBlocks(std::size_t i)
    {
        std::size_t blocks = FIRST_CHUNK_BLOCKS;
        for (; i > 0 && blocks < MAX_CHUNK_BLOCKS; --i)
        {
            blocks *= 2;
        }
        return blocks;
    }

    void addChunk()
    {
        const std::size_t blocks = chunkBlocks(mChunks.size());
        mChunks.reserve(mChunks.size() + 1);
        char* chunk = static_cast<char*>(::operator new(static_cast<size_t>(mBlockSize) * blocks));
        mChunks.push_back(chunk);
        mNext = chunk;
        mEnd = chunk + mBlockSize * blocks;
    }

    std::size_t mBlockSize;
    FreeBlock* mFree;
    char* mNext;
    char* mEnd;
    std::vector<char*> mChunks;
};

// Hands single objects of the pool's size to the pool and everything else to the heap.
template <class T>
class PoolAllocator
{
public:
    using value_type = T;

    explicit PoolAllocator(NodePool& pool) : mPool(&pool) {}

    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) : mPool(other.pool())
    {
    }

    T* allocate(std::size_t count)
    {
        if (count == 1 && mPool->serves(sizeof(T)))
        {
            return static_cast<T*>(mPool->allocate());
        }
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }

    void deallocate(T* object, std::size_t count)
    {
        if (count == 1 && mPool->serves(sizeof(T)))
        {
            mPool->deallocate(object);
            return;
        }
        ::operator delete(object);
    }

    NodePool* pool() const { return mPool; }

    template <class U>
    bool operator==(const PoolAllocator<U>& other) const
    {
        return mPool == other.pool();
    }

    template <class U>
    bool operator!=(const PoolAllocator<U>& other) const
    {
        return mPool != other.pool();
    }

private:
    NodePool* mPool;
};

using Entries = std::map<uint64, qelString, std::less<uint64>, PoolAllocator<std::pair<const uint64, qelString>>>;
} // namespace

class qelMapUint64String::Impl
{
public:
    Impl() : mEntries(Entries::allocator_type(mPool)) {}

    Impl(const Impl& other) : mEntries(Entries::allocator_type(mPool))
    {
        // In key order, each at the end: no search.
        for (const auto& entry : other.mEntries)
        {
            mEntries.emplace_hint(mEntries.end(), entry.first, entry.second);
        }
    }

    virtual ~Impl() {}

    Impl& operator=(const Impl&) = delete;

    // The pool is declared first so that it outlives the nodes it holds.
    NodePool mPool;
    // std::less on uint64 is the unsigned order the keys must come out in.
    Entries mEntries;
};

qelMapUint64String::qelMapUint64String() : mImpl(std::make_unique<Impl>())
{
}

qelMapUint64String::qelMapUint64String(const qelMapUint64String& other) : mImpl(std::make_unique<Impl>(*other.mImpl))
{
}

qelMapUint64String::~qelMapUint64String() = default;

qelMapUint64String& qelMapUint64String::operator=(const qelMapUint64String& other)
{
    if (this != &other)
    {
        // The allocators stay with their maps; this map's nodes are reused where it can and each
        // string is copied by qelString's assignment.
        mImpl->mEntries = other.mImpl->mEntries;
    }
    return *this;
}

bool qelMapUint64String::containsKey(const uint64& key)
{
    return mImpl->mEntries.find(key) != mImpl->mEntries.end();
}

bool qelMapUint64String::get(const uint64& key, qelString& value)
{
    const auto found = mImpl->mEntries.find(key);
    if (found == mImpl->mEntries.end())
    {
        return false;
    }
    value = found->second;
    return true;
}

void qelMapUint64String::clear()
{
    mImpl->mEntries.clear();
    // An emptied map gives its memory back, as it would without the pool.
    mImpl->mPool.release();
}

qelListUInt64 qelMapUint64String::getKeys()
{
    qelListUInt64 keys;
    for (const auto& entry : mImpl->mEntries)
    {
        keys.add(entry.first);
    }
    return keys;
}

void qelMapUint64String::set(const uint64& key, qelString& value)
{
    // A missing key gets an empty string at its place in the order, which then takes the text.
    mImpl->mEntries[key] = value;
}

void qelMapUint64String::remove(const uint64& key)
{
    mImpl->mEntries.erase(key);
}
} // namespace QELLIB
