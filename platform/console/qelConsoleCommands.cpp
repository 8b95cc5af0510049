#include "qelConsoleCommands.h"

#include "qelPlatformFs.h"
#include "qelPlatformThread.h"
#include "internal/qelAnsiParser.h"

#include <cstring>
#include <memory>

namespace QELLIB
{
namespace console
{
qelConsoleCommands::qelConsoleCommands() : mBuffer(new char[BUFFER_SIZE])
{
}

qelConsoleCommands::~qelConsoleCommands()
{
    platform::thread::ForcedEndHeldOff heldOff;
    flush();
}

void qelConsoleCommands::append(const char* bytes, size_t length)
{
    if (length > BUFFER_SIZE - mLength)
    {
        flush();
        if (length > BUFFER_SIZE)
        {
            platform::fs::StdFile::standardOutput().write(bytes, length);
            return;
        }
    }
    std::memcpy(mBuffer.get() + mLength, bytes, length);
    mLength += length;
}

void qelConsoleCommands::flush()
{
    if (mLength != 0)
    {
        const size_t length = mLength;
        mLength = 0;
        platform::fs::StdFile::standardOutput().write(mBuffer.get(), length);
    }
}

// Text is trusted to hold no control byte (the sink's contract): checking it here would cost a
// pass over every byte the file prints.
void qelConsoleCommands::writeText(const char* text, size_t length)
{
    if (text != nullptr && length != 0)
    {
        append(text, length);
    }
}

// The few checks below are cheap, so a sink called directly still cannot emit what a file may not.
void qelConsoleCommands::writeControl(char control)
{
    if (control == '\r' || control == '\n' || control == '\t')
    {
        append(&control, 1);
    }
}

void qelConsoleCommands::writeSequence(const uint32* parameters, size_t count, char final)
{
    if (!internal::qelAnsiParser::isAllowedFinal(final) || (count != 0 && parameters == nullptr))
    {
        return;
    }
    // Formatted in a small buffer, handed on in pieces when a sequence has many parameters.
    char local[128];
    char* at = local;
    *at++ = '\x1b';
    *at++ = '[';
    for (size_t i = 0; i < count; ++i)
    {
        if (at > local + sizeof local - 6)
        {
            append(local, static_cast<size_t>(at - local));
            at = local;
        }
        if (i != 0)
        {
            *at++ = ';';
        }
        const uint32 value = parameters[i] < internal::qelAnsiParser::MAX_PARAMETER
                                 ? parameters[i]
                                 : internal::qelAnsiParser::MAX_PARAMETER;
        // At most four digits, most often one or two.
        if (value >= 1000)
        {
            *at++ = static_cast<char>('0' + value / 1000);
        }
        if (value >= 100)
        {
            *at++ = static_cast<char>('0' + value / 100 % 10);
        }
        if (value >= 10)
        {
            *at++ = static_cast<char>('0' + value / 10 % 10);
        }
        *at++ = static_cast<char>('0' + value % 10);
    }
    *at++ = final;
    append(local, static_cast<size_t>(at - local));
}

void qelConsoleCommands::resetAttributes()
{
    append("\x1b[0m", 4);
    flush();
}
} // namespace console
} // namespace QELLIB
