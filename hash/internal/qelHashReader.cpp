#include "internal/qelHashReader.h"

#include <cstdlib>

namespace QELLIB
{
namespace hash
{
namespace internal
{
namespace
{
// Trivially destructible, so it can still be read while the thread ends (a hash run from another
// thread_local's destructor then takes a block per call instead of using a freed one).
struct KeptBlock
{
    uint8* data;
    uint32 size;
    bool busy;
    bool released;
};

thread_local KeptBlock tKept = {nullptr, 0, false, false};

struct KeptBlockRelease
{
    ~KeptBlockRelease()
    {
        std::free(tKept.data);
        tKept = {nullptr, 0, false, true};
    }
};

// Touched at the first block a thread keeps, which arranges its release when the thread ends.
thread_local KeptBlockRelease tRelease;

uint8* newBlock(uint32 size)
{
    return static_cast<uint8*>(std::aligned_alloc(READ_ALIGNMENT, size));
}
} // namespace

ReadBlock::ReadBlock(uint32 size)
{
    KeptBlock& kept = tKept;
    if (!kept.busy && !kept.released)
    {
        if (kept.size < size)
        {
            uint8* grown = newBlock(size);
            if (grown != nullptr)
            {
                static_cast<void>(&tRelease);
                std::free(kept.data);
                kept.data = grown;
                kept.size = size;
            }
        }
        if (kept.size >= size)
        {
            kept.busy = true;
            mData = kept.data;
            mKept = true;
            return;
        }
    }
    mData = newBlock(size);
}

ReadBlock::~ReadBlock()
{
    if (mKept)
    {
        tKept.busy = false;
    }
    else
    {
        std::free(mData);
    }
}
} // namespace internal
} // namespace hash
} // namespace QELLIB
