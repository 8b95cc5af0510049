#include "qelPlatformTime.h"

#include <ctime>

namespace QELLIB
{
namespace platform
{
namespace time
{
sint64 getCurrentTime()
{
    return static_cast<sint64>(::time(nullptr));
}

uint32 getProcessorClock()
{
    // Keeps the low 32 bits, as a Windows clock_t would hold them; -1 becomes 0xFFFFFFFF.
    return static_cast<uint32>(static_cast<uint64>(::clock()));
}
} // namespace time
} // namespace platform
} // namespace QELLIB
