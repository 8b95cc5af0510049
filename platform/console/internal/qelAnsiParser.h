#pragma once
// The filter between an ANSI file's bytes and a commands sink: a byte-at-a-time state machine that
// lets through text, CR, LF, TAB and the CSI sequences ANSI art needs, and swallows everything else
// a file could use to re-program the terminal or make it answer on stdin. Fed in chunks, so a
// sequence may span reads.
//
// - Printable ASCII is text; 0x80 to 0xFF are code page 437 and become UTF-8 text.
// - CSI (ESC [) with final m, A to D, H, f, s, u, J or K and at most MAX_PARAMETERS numeric
//   parameters is passed on, each parameter saturating at MAX_PARAMETER (so thousands of digits
//   cost nothing). A private marker or ':' (0x3A to 0x3F), an intermediate byte (0x20 to 0x2F),
//   more parameters or any other final drop the sequence whole.
// - OSC, DCS, SOS, PM and APC strings are dropped up to BEL or ESC \; other ESC sequences up to
//   their final byte. ESC inside a sequence starts a new one; CAN abandons it.
// - Inside a sequence, CR, LF and TAB still act (as on a terminal) and other control bytes are
//   ignored; a byte of 0x80 or above cannot belong to one, so it abandons the sequence and is text.
// - Other control bytes (DEL included) are dropped. 0x1A is the reader's business, not this one's.

#include "qelAnsiCommands.h"
#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
namespace console
{
namespace internal
{
class qelAnsiParser
{
public:
    static constexpr size_t MAX_PARAMETERS = 16;
    static constexpr uint32 MAX_PARAMETER = 9999;

    explicit qelAnsiParser(qelAnsiCommands& commands);

    // Feeds the next bytes of the file.
    void parse(const uint8* data, size_t size);
    // The end of the file: hands on pending text; an unfinished sequence is dropped.
    void finish();

    // Whether a CSI sequence with this final byte may reach the terminal.
    static bool isAllowedFinal(char final)
    {
        // One bit per final byte from 0x40 to 0x7F: A B C D H J K f m s u.
        constexpr uint64 ALLOWED = (1ull << ('A' - 0x40)) | (1ull << ('B' - 0x40)) | (1ull << ('C' - 0x40)) |
                                   (1ull << ('D' - 0x40)) | (1ull << ('H' - 0x40)) | (1ull << ('J' - 0x40)) |
                                   (1ull << ('K' - 0x40)) | (1ull << ('f' - 0x40)) | (1ull << ('m' - 0x40)) |
                                   (1ull << ('s' - 0x40)) | (1ull << ('u' - 0x40));
        const uint32 bit = static_cast<uint32>(static_cast<uint8>(final)) - 0x40;
        return bit < 64 && ((ALLOWED >> bit) & 1) != 0;
    }

    qelAnsiParser(const qelAnsiParser&) = delete;
    qelAnsiParser& operator=(const qelAnsiParser&) = delete;

private:
    enum class State : uint8
    {
        Ground,
        Escape,             // after ESC
        EscapeIntermediate, // ESC, then bytes 0x20 to 0x2F: dropped up to the final
        Csi,                // ESC [
        String,             // OSC, DCS, SOS, PM, APC: dropped up to BEL or ESC backslash
        StringEscape        // ESC inside a string
    };

    void step(uint8 byte);
    void groundByte(uint8 byte);
    void control(uint8 byte); // CR, LF and TAB go out, other control bytes are ignored
    void beginCsi();
    size_t parseCsi(const uint8* data, size_t at, size_t size); // after ESC [: where reading goes on
    void csiDigit(uint8 byte);
    void csiSeparator();
    void csiByte(uint8 byte);
    void endCsi(char final);
    void flushText();

    static constexpr size_t TEXT_SIZE = 4096;

    qelAnsiCommands& mCommands;
    State mState = State::Ground;
    bool mDropped = false; // the CSI sequence being read will be dropped
    size_t mCount = 0;     // parameters begun in the CSI sequence being read
    uint32 mParameters[MAX_PARAMETERS] = {};
    size_t mTextLength = 0;
    char mText[TEXT_SIZE + 3]; // room for a whole table entry past the flush point
};
} // namespace internal
} // namespace console
} // namespace QELLIB
