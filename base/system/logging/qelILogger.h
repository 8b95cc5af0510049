#pragma once
// A text sink: it writes exactly the text it is given, with no prefix, time stamp or line break of
// its own. Implementations say where the text goes and how calls from several threads are kept apart.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelILogger
{
public:
    virtual ~qelILogger();

    // Writes the text; a null text writes nothing.
    virtual void print(const char* text) = 0;
    // Formats the arguments as printf does and prints the result.
    virtual void printArgs(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};
} // namespace QELLIB
