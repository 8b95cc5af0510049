#pragma once
// The network classes' log: text to the process's standard output, in its place among the
// application's printf output. The output is never destroyed, so a thread that logs while the
// process's statics are being destroyed at exit is still safe.

#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
namespace net
{
class QEL_API qelNetLogger
{
public:
    static constexpr size_t FORMAT_BUFFER_SIZE = 10240;                    // logArgs' buffer, NUL included
    static constexpr size_t MAX_FORMATTED_LENGTH = FORMAT_BUFFER_SIZE - 1; // characters logArgs keeps

    // Prints the text as it is (no prefix, no line end added); null or empty prints nothing.
    static void log(const char* text);
    // Formats (vsnprintf) into a buffer of the call's own, cut at MAX_FORMATTED_LENGTH characters,
    // and logs the result in one write under standard output's lock, so concurrent lines never mix;
    // a null format prints nothing.
    static void logArgs(const char* format, ...) __attribute__((format(printf, 1, 2)));

    qelNetLogger() = delete;
};
} // namespace net
} // namespace QELLIB
