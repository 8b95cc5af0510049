#pragma once
// The commands sink of the terminal: writes the commands to standard output through the stdio
// stand-in. ANSI art is mostly short runs of text between colour sequences, and a write to the stream
// per command costs several times the parsing, so the object gathers its output and hands it on in
// one write at every resetAttributes (the end of every file), when its buffer is full and when it is
// destroyed: a file keeps its place among the program's own texts, while text printed by other means
// in the middle of a file comes before the file's pending output. One object per thread.

#include "qelAnsiCommands.h"

#include <memory>

namespace QELLIB
{
namespace console
{
class QEL_API qelConsoleCommands : public qelAnsiCommands
{
public:
    qelConsoleCommands();
    ~qelConsoleCommands() override;

    void writeText(const char* text, size_t length) override;
    void writeControl(char control) override;
    void writeSequence(const uint32* parameters, size_t count, char final) override;
    void resetAttributes() override;

private:
    void append(const char* bytes, size_t length);
    void flush();

    static constexpr size_t BUFFER_SIZE = 64 * 1024;
    std::unique_ptr<char[]> mBuffer; // BUFFER_SIZE bytes
    size_t mLength = 0;              // bytes waiting in mBuffer
};
} // namespace console
} // namespace QELLIB
