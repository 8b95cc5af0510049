/*
 * Implements the console logger's print, which writes each text under the logger's re-entrant
 * lock.
 */
#include "qelConsoleLogger.h"

#include "qelPlatformFs.h"
#include "internal/qelLoggerHold.h"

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
    // The hold is taken after the null check and released at the end of the scope, after the
    // write.
    internal::LoggerHold hold(*this);
    platform::fs::StdFile::standardOutput().writeText(text); // errors are ignored, as printf's
}
} // namespace QELLIB
