#include "qelConsoleLogger.h"

#include "qelPlatformFs.h"

namespace QELLIB
{
qelConsoleLogger::qelConsoleLogger()
{
}

qelConsoleLogger::~qelConsoleLogger()
{
}

void qelConsoleLogger::print(const char* text)
{
    if (text == nullptr)
    {
        return;
    }
    enterCriticalSection();
    platform::fs::StdFile::standardOutput().writeText(text); // errors are ignored, as printf's
    leaveCriticalSection();
}
} // namespace QELLIB
