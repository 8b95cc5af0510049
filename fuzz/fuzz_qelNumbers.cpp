// Arbitrary text into the parsers that take outside data: qelGuid::fromString and both forms of
// qelNumbers::isNumeric with every flag combination. Besides crashes, broken invariants abort.
//
// Input: the text (read up to its first NUL, as every caller passes it).

#include "qelGuid.h"
#include "qelNumbers.h"
#include "qelString.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QELLIB;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

bool isSeparator(size_t position)
{
    return position == 8 || position == 13 || position == 18 || position == 23;
}

void fuzzGuid(const char* text)
{
    qelGuid guid;
    guid.fromString(text);
    const qelString printed = guid.toString();
    check(printed.size() == 36);

    const size_t length = std::strlen(text);
    if (length != 36)
    {
        check(guid.isNull());
        return;
    }
    // Every pair of hexadecimal digits reads back as itself, in lower case.
    bool allDigits = true;
    for (size_t p = 0; p < 36; ++p)
    {
        allDigits = allDigits && (isSeparator(p) || std::isxdigit(static_cast<unsigned char>(text[p])) != 0);
    }
    if (allDigits)
    {
        for (size_t p = 0; p < 36; ++p)
        {
            const char expected =
                isSeparator(p) ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(text[p])));
            check(printed.c_str()[p] == expected);
        }
    }
    // Whatever was read, the printed form reads back to the same bytes.
    qelGuid again;
    again.fromString(printed.c_str());
    check(again == guid);
}

void fuzzNumeric(const char* text)
{
    const qelNumbers& numbers = qelNumbers::getInstance();
    bool strict[4];
    for (int flags = 0; flags < 8; ++flags)
    {
        const bool decimals = (flags & 1) != 0;
        const bool sign = (flags & 2) != 0;
        const bool isStrict = (flags & 4) != 0;
        const bool numeric = numbers.isNumeric(text, decimals, sign, isStrict);
        if (isStrict)
        {
            strict[flags & 3] = numeric;
        }
    }
    // Strict: allowing more characters never turns a numeric text into a non-numeric one.
    check(!strict[0] || (strict[1] && strict[2] && strict[3]));
    check(!strict[1] || strict[3]);
    check(!strict[2] || strict[3]);
    check(numbers.isNumeric(text) == numbers.isNumeric(text, true, true, false));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzGuid(text.c_str());
    fuzzNumeric(text.c_str());
    return 0;
}
