// The warm heap of the benchmarks with large buffers.

#include "internal/qelBenchHeap.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qelbench
{
namespace
{
// Below malloc's smallest mapping threshold, so the pieces come from the heap itself.
constexpr size_t PIECE = 64 * 1024;

// Writes a piece both ways its users do: with the process's own stores and with the kernel's (a
// read() of /dev/zero, as a load's read() into it). On a virtual machine the first touch of a page
// from each side can cost as much as a fault, even after the other side wrote it.
void touch(void* piece, int zero)
{
    if (zero >= 0)
    {
        const ssize_t filled = ::read(zero, piece, PIECE);
        static_cast<void>(filled);
    }
    std::memset(piece, 1, PIECE);
}

// Whether an allocation of `bytes` is served from a free chunk of the heap: malloc maps a request
// that large, or grows the heap for it, only when no free chunk fits it.
bool servedByHeap(size_t bytes)
{
    const struct mallinfo2 before = mallinfo2();
    void* probe = std::malloc(bytes);
    const struct mallinfo2 after = mallinfo2();
    std::free(probe);
    return probe != nullptr && after.hblks == before.hblks && after.arena == before.arena;
}
} // namespace

bool warmHeap(benchmark::State& state, size_t bytes)
{
    // Blocks never freed, each above a region, so that free() cannot give the region back.
    static std::vector<void*> fences;
    // The largest region found free after one of the calls; a call for no more only checks it.
    static size_t warmed = 0;
    if (bytes <= warmed && servedByHeap(bytes))
    {
        return true;
    }
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    bool found = false;
    for (size_t want = bytes + bytes / 4; want <= 8 * bytes && !found; want *= 2)
    {
        std::vector<void*> pieces;
        pieces.reserve(want / PIECE + 1);
        for (size_t held = 0; held < want; held += PIECE)
        {
            void* piece = std::malloc(PIECE);
            if (piece == nullptr)
            {
                break;
            }
            touch(piece, zero);
            pieces.push_back(piece);
        }
        // Taken after the pieces: from the heap's top when they were, so it lies above them.
        fences.push_back(std::malloc(PIECE));
        for (void* piece : pieces)
        {
            std::free(piece);
        }
        found = servedByHeap(bytes);
    }
    if (zero >= 0)
    {
        ::close(zero);
    }
    if (!found)
    {
        state.SkipWithError("the heap holds no free region for the buffers");
        return false;
    }
    warmed = std::max(warmed, bytes);
    return true;
}
} // namespace qelbench
