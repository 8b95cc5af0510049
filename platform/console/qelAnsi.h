#pragma once
// ANSI files: reading one and rendering it into a commands sink.

#include "qelAnsiCommands.h"

namespace QELLIB
{
namespace console
{
class QEL_API qelAnsi
{
public:
    // Reads the file at path (a library path, binary) up to its first 0x1A byte or its end and turns
    // it into calls on commands, ending with resetAttributes. A file that cannot be opened, or a null
    // path or sink, gives no call at all.
    static void printAnsiFile(const char* path, qelAnsiCommands* commands);
};
} // namespace console
} // namespace QELLIB
