#include "qelNetLogger.h"

#include "qelPlatformFs.h"

#include <cstdarg>
#include <cstdio>

namespace QELLIB
{
namespace net
{
// The text goes straight to standard output, whose own lock keeps each text whole among
// concurrent calls and the application's printf: a console logger of this file's own would add a
// second lock that orders nothing more.
void qelNetLogger::log(const char* text)
{
    if (text == nullptr || text[0] == '\0')
    {
        return;
    }
    platform::fs::StdFile::standardOutput().writeText(text); // errors are ignored, as printf's
}

void qelNetLogger::logArgs(const char* format, ...)
{
    if (format == nullptr)
    {
        return;
    }
    // Formatted on the caller's own stack, outside any lock: only the write is serialised.
    char text[FORMAT_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (length < 0)
    {
        return;
    }
    log(text);
}
} // namespace net
} // namespace QELLIB
