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
// Shared by every logArgs call: the console logger's lock guards it.
char gFormatBuffer[qelNetLogger::FORMAT_BUFFER_SIZE];

// Never destroyed: other threads may still log while the statics go at exit.
qelConsoleLogger& consoleLogger()
{
    alignas(qelConsoleLogger) static unsigned char storage[sizeof(qelConsoleLogger)];
    static qelConsoleLogger* const logger = new (storage) qelConsoleLogger();
    return *logger;
}

// Leaves the lock also when the thread is ended by force inside the write.
class ConsoleHold
{
public:
    explicit ConsoleHold(qelConsoleLogger& logger) : mLogger(logger) { mLogger.enterCriticalSection(); }
    ~ConsoleHold() { mLogger.leaveCriticalSection(); }
    ConsoleHold(const ConsoleHold&) = delete;
    ConsoleHold& operator=(const ConsoleHold&) = delete;

private:
    qelConsoleLogger& mLogger;
};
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
    qelConsoleLogger& logger = consoleLogger();
    ConsoleHold hold(logger);
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(gFormatBuffer, sizeof(gFormatBuffer), format, arguments);
    va_end(arguments);
    if (length < 0)
    {
        return;
    }
    log(gFormatBuffer);
}
} // namespace net
} // namespace QELLIB
