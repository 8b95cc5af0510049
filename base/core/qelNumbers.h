#pragma once
// The process-wide numeric services: sequence numbers, tests whether a text is a number, and the
// 32-bit byte swap. One instance, made by the first getInstance() and kept until the process ends.

#include "qelCriticalSection.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelNumbers
{
public:
    static qelNumbers& getInstance();

    virtual ~qelNumbers();

    qelNumbers(const qelNumbers&) = delete;
    qelNumbers& operator=(const qelNumbers&) = delete;

    // 1 on the first call in the process, then 2, 3, ...; never the same number twice, whatever
    // thread asks.
    uint64 getNextSequenceNumber();

    // Strict: every character is a digit, or '.' with decimals (at most one), or '+'/'-' with sign
    // (only as the first character); the empty text is numeric. Not strict: a number can be read
    // from the start of the text (leading white space skipped, classic locale) as a double with
    // decimals, else as a signed 64-bit value with sign, else as an unsigned one; the rest of the
    // text does not matter and the empty text is not numeric. A null text is never numeric.
    bool isNumeric(const char* text, bool decimals, bool sign, bool strict) const;
    // Decimals and sign, not strict.
    bool isNumeric(const char* text) const;

    // Reverses the order of the four bytes.
    void swapEndian(uint32& value) const;

private:
    qelNumbers();

    qelCriticalSection mLock; // around the sequence counter
};
} // namespace QELLIB
