#include "qelNetLogger.h"

#include "qelConsoleLogger.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace QELLIB
{
namespace net
{
namespace
{
// Never destroyed: other threads may still log while the statics go at exit.
qelConsoleLogger& consoleLogger()
{
    alignas(qelConsoleLogger) static unsigned char storage[sizeof(qelConsoleLogger)];
    static qelConsoleLogger* const logger = new (storage) qelConsoleLogger();
    return *logger;
}
} // namespace

void qelNetLogger::log(const char* text)
{
    if (text == nullptr || text[0] == '\0')
    {
        return;
    }
    consoleLogger().print(text);
}

void qelNetLogger::logArgs(const char* format, ...)
{
    if (format == nullptr)
    {
        return;
    }
    // Formatted on the caller's own stack, outside the lock: only the write is serialised, and it
    // takes the console's lock, so lines of concurrent calls still never mix.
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
