// Parses arbitrary text as the name of a value of a few enum classes, and steps and flags
// arbitrary ints, checking the results against the class's own table. Any mismatch aborts, so the
// fuzzer reports it like a crash.
//
// Input: a class selector byte, two 4-byte ints (a value and flags), then the text (read up to
// its first NUL, or to the end).

#include "ScheduleType.h"
#include "qelEventTypes.h"
#include "qelFileAttributes.h"
#include "qelMonth.h"
#include "qelVariantFormat.h"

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

int rowOf(const qelBaseEnum& e, int value)
{
    for (int i = 0; i < e.getNumValues(); ++i)
    {
        if (e.getValues()[i] == value)
        {
            return i;
        }
    }
    return -1;
}

std::string upper(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

template <class E>
void exercise(int value, int flags, const char* text)
{
    E parsed(value);
    parsed = text;
    const int result = parsed.getValue();
    check(parsed.toString() != nullptr);
    bool exact = false;
    bool capitals = false;
    for (int i = 0; i < parsed.getNumValues() && text != nullptr; ++i)
    {
        const std::string name = E(parsed.getValues()[i]).toString();
        exact = exact || name == text;
        capitals = capitals || upper(name) == text;
    }
    if (exact)
    {
        check(std::strcmp(parsed.toString(), text) == 0);
    }
    else if (capitals)
    {
        check(upper(parsed.toString()) == text);
    }
    else
    {
        check(result == 0);
    }

    E e(value);
    check(e.getValue() == value);
    const bool isRow = rowOf(e, value) >= 0;
    check(isRow == (e.toString()[0] != '\0'));
    E forward(e);
    forward.next();
    E backward(e);
    backward.previous();
    check(rowOf(forward, forward.getValue()) >= 0 && rowOf(backward, backward.getValue()) >= 0);
    if (isRow)
    {
        forward.previous();
        check(forward.getValue() == value);
    }
    else
    {
        check(forward.getValue() == e.getValues()[0] && backward.getValue() == e.getValues()[0]);
    }

    E on(value);
    on.setFlags(flags, true);
    check(on.isFlagsEnabled(flags) && on.getValue() == (value | flags));
    E off(value);
    off.setFlags(flags, false);
    check((off.getValue() & flags) == 0 && (off.getValue() | (value & flags)) == value);
    check(off.isFlagsEnabled(0) && (flags == 0 || !off.isFlagsEnabled(flags)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 9)
    {
        return 0;
    }
    int value;
    int flags;
    std::memcpy(&value, data + 1, sizeof(value));
    std::memcpy(&flags, data + 5, sizeof(flags));
    const std::string text(reinterpret_cast<const char*>(data + 9), size - 9);
    // A selector with the high bit set passes a null text.
    const char* name = (data[0] & 0x80) ? nullptr : text.c_str();
    switch (data[0] % 5)
    {
    case 0:
        exercise<qelMonth>(value, flags, name);
        break;
    case 1:
        exercise<ScheduleType>(value, flags, name);
        break;
    case 2:
        exercise<qelFileAttributes>(value, flags, name);
        break;
    case 3:
        exercise<qelEventTypes>(value, flags, name);
        break;
    default:
        exercise<qelVariantFormat>(value, flags, name);
        break;
    }
    return 0;
}
