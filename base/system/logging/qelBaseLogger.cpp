/*
 * Implements the base logger's lock wrappers and printArgs, which formats into a stack buffer
 * outside the lock and passes the result to the derived class's print.
 */
#include "qelBaseLogger.h"

#include <cstdarg>
#include <cstdio>

namespace QELLIB
{
qelBaseLogger::qelBaseLogger()
{
}

qelBaseLogger::~qelBaseLogger()
{
}

void qelBaseLogger::enterCriticalSection()
{
    mLock.enter();
}

void qelBaseLogger::leaveCriticalSection()
{
    mLock.leave();
}

void qelBaseLogger::printArgs(const char* format, ...)
{
    if (format == nullptr)
    {
        return;
    }
    // The call's own buffer: formatting happens before print takes the lock.
    char text[FORMAT_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the full length needed, but writes at most sizeof(text) - 1 characters and
    // a NUL, so a 20000-character result prints as its first 10239.
    const int length = std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // Only a negative result, a format error, drops the call; a result that was cut short is still
    // printed.
    if (length < 0)
    {
        return;
    }
    print(text);
}
} // namespace QELLIB
