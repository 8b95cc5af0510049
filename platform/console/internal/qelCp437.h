#pragma once
// Code page 437, the character set of ANSI art, as UTF-8: one entry per byte value.

#include "qelTypes.h"

namespace QELLIB
{
namespace console
{
namespace internal
{
// A byte's text: length 0 for a control byte (0x00 to 0x1F, 0x7F), 1 for printable ASCII, 2 or 3
// for 0x80 to 0xFF. bytes always has room for three, so a copy may take all three and advance by
// length.
struct Cp437Char
{
    char bytes[3];
    uint8 length;
};

// The 256 entries, indexed by byte value.
QEL_API const Cp437Char* cp437Table();
} // namespace internal
} // namespace console
} // namespace QELLIB
