/*
 * Runs the byte filter the header describes on two paths that share one state. parse copies runs
 * of text straight from the CP437 table into mText and reads a CSI sequence lying within one chunk
 * in parseCsi. step takes every other byte one at a time, including any sequence that a chunk's
 * end cuts. Text stays batched until a control, an allowed sequence, a full batch or finish
 * flushes it, so the sink sees the file's order.
 */
#include "internal/qelAnsiParser.h"
#include "internal/qelCp437.h"

#include <cstring>

namespace QELLIB
{
namespace console
{
namespace internal
{
namespace
{
constexpr uint8 BEL = 0x07;
constexpr uint8 TAB = 0x09;
constexpr uint8 LF = 0x0A;
constexpr uint8 CR = 0x0D;
constexpr uint8 CAN = 0x18;
constexpr uint8 ESC = 0x1B;
constexpr uint8 DEL = 0x7F;
} // namespace

qelAnsiParser::qelAnsiParser(qelAnsiCommands& commands) : mCommands(commands)
{
}

void qelAnsiParser::parse(const uint8* data, size_t size)
{
    const Cp437Char* table = cp437Table();
    size_t i = 0;
    while (i < size)
    {
        if (mState != State::Ground)
        {
            step(data[i++]);
            continue;
        }
        // The common case, kept tight: a run of text bytes goes straight into the batch.
        size_t length = mTextLength;
        while (i < size)
        {
            const Cp437Char& entry = table[data[i]];
            if (entry.length == 0)
            {
                break;
            }
            // Flushing before the copy, and only once full, keeps length below TEXT_SIZE at each
            // memcpy, so its three bytes end by TEXT_SIZE + 2, inside mText.
            if (length >= TEXT_SIZE)
            {
                mTextLength = length;
                flushText();
                length = 0;
            }
            // All three table bytes are copied; only length of them count, and the next character
            // overwrites the rest.
            std::memcpy(mText + length, entry.bytes, sizeof entry.bytes);
            length += entry.length;
            ++i;
        }
        mTextLength = length;
        if (i == size)
        {
            break;
        }
        const uint8 byte = data[i++];
        // An ESC that ends the chunk goes to groundByte instead, which enters Escape, and the next
        // chunk finishes it through step.
        if (byte == ESC && i < size && data[i] == '[')
        {
            i = parseCsi(data, i + 1, size);
        }
        else
        {
            groundByte(byte);
        }
    }
}

size_t qelAnsiParser::parseCsi(const uint8* data, size_t at, size_t size)
{
    // The usual sequence, digits and separators up to its final, read in one go with the state in
    // locals; anything else (the chunk's end included) goes on byte by byte from the same state.
    size_t count = 0;
    // The open parameter lives here and reaches mParameters only when a separator or the end
    // closes it.
    uint32 value = 0; // of parameter count - 1
    bool dropped = false;
    for (; at < size; ++at)
    {
        const uint8 byte = data[at];
        // Unsigned wraparound turns bytes below '0' into huge values, so one comparison tests 0 to
        // 9: '/' gives 0xFFFFFFFF.
        const uint32 digit = static_cast<uint32>(byte) - '0';
        if (digit <= 9)
        {
            count = count == 0 ? 1 : count;
            value = value * 10 + digit;
            // Clamped at each digit, value stays at most 99999 before the cut, so no number of
            // digits overflows: 12345 goes 1, 12, 123, 1234, 9999.
            value = value > MAX_PARAMETER ? MAX_PARAMETER : value;
        }
        else if (byte == ';')
        {
            // An empty first parameter is 0: ;5H gives 0;5.
            if (count == 0)
            {
                count = 1;
            }
            mParameters[count - 1] = value;
            if (count < MAX_PARAMETERS)
            {
                ++count;
                value = 0;
            }
            else
            {
                // A separator after the sixteenth parameter: the count stays 16 and the sequence
                // is dropped at its final.
                dropped = true;
            }
        }
        else
        {
            break;
        }
    }
    if (count != 0)
    {
        mParameters[count - 1] = value;
    }
    mCount = count;
    mDropped = dropped;
    // State, count, parameters and drop flag are stored before any final is checked, so when a
    // non-digit or the chunk's end stops the loop, step resumes from exactly here.
    mState = State::Csi;
    if (at < size && data[at] >= 0x40 && data[at] <= 0x7E)
    {
        endCsi(static_cast<char>(data[at]));
        ++at;
    }
    return at;
}

void qelAnsiParser::finish()
{
    // Back to Ground: an unfinished sequence ends with no call.
    flushText();
    mState = State::Ground;
}

void qelAnsiParser::groundByte(uint8 byte)
{
    const Cp437Char& entry = cp437Table()[byte];
    if (entry.length != 0)
    {
        if (mTextLength >= TEXT_SIZE)
        {
            flushText();
        }
        std::memcpy(mText + mTextLength, entry.bytes, sizeof entry.bytes);
        mTextLength += entry.length;
    }
    else if (byte == ESC)
    {
        // Text is held back: a sequence that is dropped leaves the batch whole.
        mState = State::Escape;
    }
    else
    {
        control(byte);
    }
}

void qelAnsiParser::control(uint8 byte)
{
    if (byte == CR || byte == LF || byte == TAB)
    {
        flushText();
        mCommands.writeControl(static_cast<char>(byte));
    }
}

void qelAnsiParser::step(uint8 byte)
{
    // ESC restarts from any state, abandoning the sequence being read; inside a string it may
    // begin ESC backslash.
    if (byte == ESC)
    {
        mState = mState == State::String ? State::StringEscape : State::Escape;
        return;
    }
    if (byte == CAN)
    {
        mState = State::Ground;
        return;
    }
    switch (mState)
    {
    case State::Escape:
    case State::EscapeIntermediate:
        if (byte < 0x20)
        {
            control(byte);
        }
        else if (byte >= 0x80)
        {
            mState = State::Ground;
            groundByte(byte);
        }
        else if (byte == DEL)
        {
        }
        else if (byte < 0x30)
        {
            // Intermediates keep the sequence open until any final from 0x30 to 0x7E, as in ESC (
            // 0.
            mState = State::EscapeIntermediate;
        }
        else if (mState == State::EscapeIntermediate)
        {
            mState = State::Ground;
        }
        else if (byte == '[')
        {
            beginCsi();
        }
        else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_')
        {
            mState = State::String;
        }
        else
        {
            // The final of a two-byte escape such as ESC c or ESC 7, dropped.
            mState = State::Ground;
        }
        break;
    case State::Csi:
        csiByte(byte);
        break;
    case State::String:
        // Every other byte of a string, CR, LF and high bytes included, is discarded.
        if (byte == BEL)
        {
            mState = State::Ground;
        }
        break;
    case State::StringEscape:
        // ESC ends the string either way; anything but a backslash starts a new escape sequence.
        if (byte == '\\')
        {
            mState = State::Ground;
        }
        else
        {
            mState = State::Escape;
            // Reprocessed in Escape, so in ESC ] 0;t ESC [ the [ opens a CSI sequence.
            step(byte);
        }
        break;
    case State::Ground:
        groundByte(byte);
        break;
    }
}

void qelAnsiParser::beginCsi()
{
    mState = State::Csi;
    // Parameters are not cleared; csiDigit and csiSeparator zero each slot as they begin it.
    mDropped = false;
    mCount = 0;
}

void qelAnsiParser::csiDigit(uint8 byte)
{
    if (mCount == 0)
    {
        mParameters[0] = 0;
        mCount = 1;
    }
    if (mCount <= MAX_PARAMETERS)
    {
        uint32& value = mParameters[mCount - 1];
        value = value * 10 + (byte - '0');
        if (value > MAX_PARAMETER)
        {
            value = MAX_PARAMETER;
        }
    }
}

void qelAnsiParser::csiSeparator()
{
    if (mCount == 0)
    {
        mParameters[0] = 0;
        mCount = 1;
    }
    if (mCount < MAX_PARAMETERS)
    {
        mParameters[mCount] = 0;
        ++mCount;
    }
    else
    {
        mDropped = true;
    }
}

void qelAnsiParser::csiByte(uint8 byte)
{
    if (byte >= '0' && byte <= '9')
    {
        csiDigit(byte);
    }
    else if (byte == ';')
    {
        csiSeparator();
    }
    else if (byte >= 0x40 && byte <= 0x7E)
    {
        endCsi(static_cast<char>(byte));
    }
    else if (byte >= 0x20 && byte < 0x40)
    {
        mDropped = true; // private marker, ':' or an intermediate byte
    }
    else if (byte < 0x20)
    {
        control(byte);
    }
    else if (byte >= 0x80)
    {
        mState = State::Ground;
        groundByte(byte);
    }
    // DEL is ignored.
}

void qelAnsiParser::endCsi(char final)
{
    mState = State::Ground;
    // A dropped sequence leaves the text batch alone, so the text on both sides of it joins in one
    // batch.
    if (mDropped || !isAllowedFinal(final))
    {
        return;
    }
    flushText();
    mCommands.writeSequence(mParameters, mCount, final);
}

void qelAnsiParser::flushText()
{
    if (mTextLength != 0)
    {
        const size_t length = mTextLength;
        mTextLength = 0;
        mCommands.writeText(mText, length);
    }
}
} // namespace internal
} // namespace console
} // namespace QELLIB
