#include "qelMemory.h"

#include <cstring>
#include <new>

namespace QELLIB
{
qelMemory::qelMemory()
{
}

qelMemory::qelMemory(const qelMemory&)
{
}

qelMemory::~qelMemory()
{
}

qelMemory& qelMemory::operator=(const qelMemory&)
{
    return *this;
}

bool qelMemory::swap(void* first, void* second, uint32 size)
{
    if (size == 0)
    {
        return true;
    }
    uint8* temporary = new (std::nothrow) uint8[size];
    if (temporary == nullptr)
    {
        return false;
    }
    std::memcpy(temporary, first, size);
    // memmove: swapping an area with itself then stays defined and changes nothing.
    std::memmove(first, second, size);
    std::memcpy(second, temporary, size);
    delete[] temporary;
    return true;
}
} // namespace QELLIB
