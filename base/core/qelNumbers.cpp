/*
 * Provides process-wide numeric helpers through one function-local static instance. Sequence
 * numbers come from a file-level counter advanced under the instance's critical section. Number
 * tests go either through a character scan or through a stream read, and the byte swap is plain
 * shift-and-mask arithmetic.
 */
#include "qelNumbers.h"

#include <cstddef>
#include <locale>
#include <sstream>

namespace QELLIB
{
namespace
{
// Shared by the process, not by the instance; the first number handed out is 1.
uint64 gSequenceCounter = 1;

bool isStrictlyNumeric(const char* text, bool decimals, bool sign)
{
    // More than one decimal point fails the strict test; a lone "." passes.
    size_t points = 0;
    // Index of the last sign seen, so any sign past index 0 fails: "-12" passes, "1-2" and "+-"
    // fail, and a lone "-" passes.
    size_t lastSign = 0;
    for (size_t i = 0; text[i] != '\0'; ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
        {
            continue;
        }
        if (decimals && c == '.')
        {
            ++points;
        }
        else if (sign && (c == '+' || c == '-'))
        {
            lastSign = i;
        }
        else
        {
            return false;
        }
    }
    return points <= 1 && lastSign == 0;
}

template <typename T>
bool startsWithNumber(const char* text)
{
    // The classic locale makes '.' the decimal point whatever the global locale is. Only the first
    // value read counts, so "12abc" is numeric and "abc" is not.
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    T value;
    stream >> value;
    return !stream.fail();
}
} // namespace

qelNumbers::qelNumbers()
{
}

qelNumbers::~qelNumbers()
{
}

qelNumbers& qelNumbers::getInstance()
{
    static qelNumbers instance;
    return instance;
}

uint64 qelNumbers::getNextSequenceNumber()
{
    // The lock makes the read and the increment one step across threads.
    mLock.enter();
    const uint64 number = gSequenceCounter++;
    mLock.leave();
    return number;
}

bool qelNumbers::isNumeric(const char* text, bool decimals, bool sign, bool strict) const
{
    if (text == nullptr)
    {
        return false;
    }
    if (strict)
    {
        return isStrictlyNumeric(text, decimals, sign);
    }
    if (decimals)
    {
        // Decimals wins when both flags are set, and reading a double accepts a sign too.
        return startsWithNumber<float64>(text);
    }
    if (sign)
    {
        return startsWithNumber<sint64>(text);
    }
    return startsWithNumber<uint64>(text);
}

bool qelNumbers::isNumeric(const char* text) const
{
    return isNumeric(text, true, true, false);
}

void qelNumbers::swapEndian(uint32& value) const
{
    // For example, 0x11223344 becomes 0x44332211; the masks keep only the two middle bytes that
    // move by 8 bits.
    value = (value >> 24) | ((value >> 8) & 0x0000FF00U) | ((value << 8) & 0x00FF0000U) | (value << 24);
}
} // namespace QELLIB
