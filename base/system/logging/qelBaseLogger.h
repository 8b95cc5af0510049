#pragma once
// The loggers' common base: a re-entrant lock of its own and printf-style formatting, leaving print
// to the derived class.
//
// printArgs formats into a buffer of the call's own, so concurrent calls on one logger or on several
// never see each other's text; a formatted text is cut at MAX_FORMATTED_LENGTH characters. A null
// format or one the runtime cannot format prints nothing.
// Loggers own a lock and, some, an open file: they cannot be copied.

#include "qelCriticalSection.h"
#include "qelILogger.h"
#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
class QEL_API qelBaseLogger : public virtual qelILogger
{
public:
    static constexpr size_t FORMAT_BUFFER_SIZE = 10240;                    // printArgs' buffer, NUL included
    static constexpr size_t MAX_FORMATTED_LENGTH = FORMAT_BUFFER_SIZE - 1; // characters printArgs keeps

    qelBaseLogger();          // creates the lock
    virtual ~qelBaseLogger(); // destroys the lock: no thread may hold or wait for it then

    qelBaseLogger(const qelBaseLogger&) = delete;
    qelBaseLogger& operator=(const qelBaseLogger&) = delete;

    // The logger's lock: hold it around several print and printArgs calls to keep them together.
    void enterCriticalSection();
    void leaveCriticalSection();

    // Formats (vsnprintf) and calls this object's print with the text.
    virtual void printArgs(const char* format, ...) override __attribute__((format(printf, 2, 3)));

private:
    qelCriticalSection mLock;
};
} // namespace QELLIB
