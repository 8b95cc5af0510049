#pragma once
// The sink an ANSI file is rendered into: printAnsiFile turns the file's bytes into these calls and
// nothing else, so a sink sees only text, the three layout controls and the sequences ANSI art needs.

#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
namespace console
{
class QEL_API qelAnsiCommands
{
public:
    qelAnsiCommands();
    virtual ~qelAnsiCommands();

    // Printable text, already UTF-8 (CP437 bytes 0x80 to 0xFF mapped); never holds a control byte.
    virtual void writeText(const char* text, size_t length) = 0;
    // One of CR, LF and TAB.
    virtual void writeControl(char control) = 0;
    // A CSI sequence: its numeric parameters (count of them, each 0 to 9999) and its final byte, one
    // of m (attributes and colour), A, B, C, D (cursor moves), H, f (cursor position), s, u (save,
    // restore the cursor), J, K (erase).
    virtual void writeSequence(const uint32* parameters, size_t count, char final) = 0;
    // Attributes back to the terminal's default: the end of every file.
    virtual void resetAttributes() = 0;

    qelAnsiCommands(const qelAnsiCommands&) = delete;
    qelAnsiCommands& operator=(const qelAnsiCommands&) = delete;
};
} // namespace console
} // namespace QELLIB
