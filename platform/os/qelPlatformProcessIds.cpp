// The id guard every process operation of the layer goes through.
#include "qelPlatformProcess.h"

#include "internal/qelPlatformChildRegistry.h"
#include "internal/qelPlatformProcParsers.h"
#include "internal/qelPlatformSmallFile.h"

#include <climits>
#include <string>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace process
{
bool isProcessId(uint32 id)
{
    if (id == 0 || id > static_cast<uint32>(INT32_MAX))
    {
        return false;
    }
    std::string text;
    if (internal::readSmallFile(("/proc/" + std::to_string(id) + "/status").c_str(), 1 << 16, text) != 0)
    {
        return false;
    }
    internal::ProcessStatus status;
    if (!internal::parseProcessStatus(text.data(), text.size(), status) || !status.hasTgid || status.tgid != id ||
        status.state == 0 || status.state == 'Z' || status.state == 'X')
    {
        return false;
    }
    // Asked after /proc: a child still running then was not reaped, so the status was its own.
    return !internal::isEndedChild(id);
}

uint32 getCurrentProcessId()
{
    return static_cast<uint32>(::getpid());
}
} // namespace process
} // namespace platform
} // namespace QELLIB
