#include "qelPlatformProcess.h"

#include <cstdio>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace process
{
void exitProcess(uint32 code)
{
    std::fflush(nullptr);
    ::_exit(static_cast<int>(code & 0xFFu));
}
} // namespace process
} // namespace platform
} // namespace QELLIB
