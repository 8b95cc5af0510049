#pragma once
// A logger that writes to the process's standard output, through the C runtime's stdout: its text
// keeps its place among the application's own printf output. Bytes go unchanged and unflushed.

#include "qelBaseLogger.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelConsoleLogger : public qelBaseLogger
{
public:
    qelConsoleLogger();
    virtual ~qelConsoleLogger();

    // Writes the text as it is, under the logger's lock; a null text writes nothing.
    virtual void print(const char* text) override;
};
} // namespace QELLIB
