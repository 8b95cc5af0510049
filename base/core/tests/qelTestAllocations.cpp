/*
 * Replaces the global operator new and delete with malloc/free versions. While an AllocationRecord
 * is alive on a thread, every request on that thread is noted: the largest size is kept, and sizes
 * above REFUSED_ABOVE fail, so tests can watch requests and force allocation failure. On other
 * threads, or when no record is alive, requests pass straight through.
 */
#include "qelTestAllocations.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace qeltest
{
namespace
{
thread_local bool tRecording = false;
thread_local std::size_t tLargestRequest = 0;

void* allocate(std::size_t size) noexcept
{
    // A refused size fails at once, without calling the new handler, so throwing new reports
    // bad_alloc.
    if (!noteAllocation(size))
    {
        return nullptr;
    }
    for (;;)
    {
        // A zero-size request asks malloc for one byte, so a successful call returns a non-null
        // block.
        if (void* block = std::malloc(size == 0 ? 1 : size))
        {
            return block;
        }
        // As with the standard new, a failed malloc calls the installed handler and tries again;
        // with no handler, or when the handler throws bad_alloc, the result is null.
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
        {
            return nullptr;
        }
        try
        {
            handler();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }
}
} // namespace

bool noteAllocation(std::size_t size)
{
    if (!tRecording)
    {
        return true;
    }
    tLargestRequest = std::max(tLargestRequest, size);
    return size <= REFUSED_ABOVE;
}

AllocationRecord::AllocationRecord()
{
    tLargestRequest = 0;
    tRecording = true;
}

AllocationRecord::~AllocationRecord()
{
    // Recording stops outright, so nested records on one thread end at the first destructor.
    tRecording = false;
}

std::size_t AllocationRecord::largest() const
{
    return tLargestRequest;
}
} // namespace qeltest

void* operator new(std::size_t size)
{
    if (void* block = qeltest::allocate(size))
    {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return qeltest::allocate(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
