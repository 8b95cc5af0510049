/*
 * Checks printAnsiFile end to end. Each case writes its bytes to a temporary file, prints it into
 * a RecordingCommands and compares the recorded calls with the expected list; calls are strings
 * such as text:ab, seq:1;31m, CR or reset. The tests cover text and controls, passed and dropped
 * sequences, and sequences left open or cut by the 64 KiB read. They also cover CP437, the 0x1A
 * end, unreadable files, library paths and a sweep of all byte values.
 */
#include "qelAnsi.h"
#include "qelConsoleTestSink.h"
#include "qelTestTempDir.h"
#include "internal/qelCp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QELLIB;
using console::qelAnsi;
using qeltest::RecordingCommands;

namespace
{
typedef std::vector<std::string> Calls;

// The calls printAnsiFile makes for a file holding these bytes.
Calls printed(const std::string& bytes)
{
    qeltest::TempDir folder;
    const std::string path = folder.file("art.ans");
    // EXPECT, not ASSERT: gtest's fatal assertions need a void function; a failed write is
    // reported and the calls are still returned.
    EXPECT_TRUE(qeltest::writeFileBytes(path, bytes));
    RecordingCommands commands;
    qelAnsi::printAnsiFile(path.c_str(), &commands);
    return commands.calls;
}

// expected, then the reset that ends every file.
Calls withReset(Calls expected)
{
    // printAnsiFile ends every file it opens with resetAttributes, so expected lists leave the
    // reset out.
    expected.push_back("reset");
    return expected;
}

struct Case
{
    const char* name;
    std::string bytes;
    Calls expected; // without the final reset
};

void expectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withReset(c.expected), printed(c.bytes));
    }
}

// Kept apart from the literals: written as \x1b inside one, the hex escape would swallow the hex
// digits that follow, as \x1bcb would.
const std::string ESC = "\x1b";
} // namespace

TEST(qelAnsi, TextAndLayoutControls)
{
    // Literals are split after each \x escape so the next letter is not read as hex, and the
    // length 12 keeps the NUL in.
    expectCases({
        {"plain text", "Hello, art!", {"text:Hello, art!"}},
        {"CR LF and TAB", "a\r\nb\tc", {"text:a", "CR", "LF", "text:b", "TAB", "text:c"}},
        {"empty file", "", {}},
        {"other control bytes dropped",
         std::string("a\x07"
                     "b\0c\x08"
                     "d\x7f"
                     "e\x0c\x0b\x05",
                     12),
         {"text:abcde"}},
        {"all printable ASCII",
         [] {
             std::string s;
             for (char c = 0x20; c < 0x7F; ++c)
                 s += c;
             return s;
         }(),
         {"text: !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"}},
    });
}

TEST(qelAnsi, AllowedSequencesPassWithTheirParameters)
{
    // Empty parameters read as 0 and only values are kept, so 007 gives 7; 12345 and 5000 sevens
    // saturate at 9999, while 3000 zeros then 1 give 1. In ESC [3 LF 1m the LF goes out at once,
    // and 3 and 1 join into 31.
    expectCases({
        {"colour around text", ESC + "[1;31mX" + ESC + "[0m", {"seq:1;31m", "text:X", "seq:0m"}},
        {"no parameter", ESC + "[m", {"seq:m"}},
        {"empty first parameter", ESC + "[;5H", {"seq:0;5H"}},
        {"empty last parameter", ESC + "[5;m", {"seq:5;0m"}},
        {"only separators", ESC + "[;;f", {"seq:0;0;0f"}},
        {"leading zeros", ESC + "[007A", {"seq:7A"}},
        {"every allowed final",
         ESC + "[1A" + ESC + "[2B" + ESC + "[3C" + ESC + "[4D" + ESC + "[5;6H" + ESC + "[7;8f" + ESC + "[s" + ESC +
             "[u" + ESC + "[2J" + ESC + "[K",
         {"seq:1A", "seq:2B", "seq:3C", "seq:4D", "seq:5;6H", "seq:7;8f", "seq:s", "seq:u", "seq:2J", "seq:K"}},
        {"256 colours", ESC + "[38;5;208;48;5;17m", {"seq:38;5;208;48;5;17m"}},
        {"parameter clamped", ESC + "[12345C", {"seq:9999C"}},
        {"thousands of digits",
         ESC + "[" + std::string(5000, '7') + ";" + std::string(3000, '0') + "1B",
         {"seq:9999;1B"}},
        {"sixteen parameters",
         ESC + "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m",
         {"seq:1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m"}},
        {"ESC ESC [ starts afresh", ESC + ESC + "[1m", {"seq:1m"}},
        {"CSI abandoned by a new ESC", ESC + "[31" + ESC + "[32m", {"seq:32m"}},
        {"LF inside a sequence acts", ESC + "[3\n1m", {"LF", "seq:31m"}},
        {"other control inside a sequence ignored",
         ESC + "[3\x07"
               "1m",
         {"seq:31m"}},
    });
}

TEST(qelAnsi, OtherSequencesAreDroppedWhole)
{
    // Text around a dropped sequence arrives as one call, because the batch is held across the
    // ESC. The finals n, c, t, r and h are not allowed; ?, >, : and space drop the sequence at its
    // final. After CAN the m is text, and 0x9B is a CP437 character, not a C1 CSI.
    expectCases({
        {"seventeen parameters", "a" + ESC + "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17mb", {"text:ab"}},
        {"private marker", "a" + ESC + "[?25lb" + ESC + "[?1049h", {"text:ab"}},
        {"private marker after digits", "a" + ESC + "[1?mb", {"text:ab"}},
        {"greater-than marker", "a" + ESC + "[>cb", {"text:ab"}},
        {"colon sub-parameters", "a" + ESC + "[38:5:1mb", {"text:ab"}},
        {"intermediate byte", "a" + ESC + "[1 qb", {"text:ab"}},
        {"device status report", "a" + ESC + "[6nb", {"text:ab"}},
        {"device attributes", "a" + ESC + "[cb", {"text:ab"}},
        {"window operation", "a" + ESC + "[21tb", {"text:ab"}},
        {"scroll region", "a" + ESC + "[1;5rb", {"text:ab"}},
        {"mode set", "a" + ESC + "[4hb", {"text:ab"}},
        {"OSC ended by BEL",
         "a" + ESC +
             "]0;title\x07"
             "b",
         {"text:ab"}},
        {"OSC ended by ST", "a" + ESC + "]52;c;ZXZpbA==" + ESC + "\\b", {"text:ab"}},
        {"OSC holding control bytes", "a" + ESC + "]0;x\r\ny" + ESC + "\\b", {"text:ab"}},
        {"DCS", "a" + ESC + "P$qm" + ESC + "\\b", {"text:ab"}},
        {"SOS, PM, APC",
         "a" + ESC + "Xs" + ESC + "\\" + ESC + "^p" + ESC + "\\" + ESC + "_a" + ESC + "\\b",
         {"text:ab"}},
        {"string ended by a new sequence", "a" + ESC + "]0;t" + ESC + "[1mb", {"text:a", "seq:1m", "text:b"}},
        {"string cancelled",
         "a" + ESC +
             "]0;t\x18"
             "b",
         {"text:ab"}},
        {"full reset", "a" + ESC + "cb", {"text:ab"}},
        {"cursor save of ESC form", "a" + ESC + "7b" + ESC + "8", {"text:ab"}},
        {"character set", "a" + ESC + "(0b", {"text:ab"}},
        {"two intermediates", "a" + ESC + "#!8b", {"text:ab"}},
        {"keypad mode", "a" + ESC + "=b", {"text:ab"}},
        {"CSI cancelled", ESC + "[31\x18m", {"text:m"}},
        {"high byte ends a sequence and is text", ESC + "[3\xdbm", {"text:\xe2\x96\x88m"}},
        {"high byte after ESC is text", ESC + "\xb0", {"text:\xe2\x96\x91"}},
        {"0x9B is a character, not a CSI",
         "\x9b"
         "31m",
         {"text:\xc2\xa2"
          "31m"}},
    });
}

TEST(qelAnsi, UnterminatedSequencesAtTheEndAreDropped)
{
    // finish drops the sequence left open; the CR LF inside the unended OSC never act.
    expectCases({
        {"lone ESC", "a" + ESC, {"text:a"}},
        {"CSI without final", "a" + ESC + "[1;3", {"text:a"}},
        {"CSI of endless digits", "a" + ESC + "[" + std::string(100000, '9'), {"text:a"}},
        {"OSC without end", "a" + ESC + "]0;never ending\r\n", {"text:a"}},
        {"DCS with ESC last", "a" + ESC + "Pq" + ESC, {"text:a"}},
        {"ESC with intermediate", "a" + ESC + "(", {"text:a"}},
    });
}

TEST(qelAnsi, Cp437BytesBecomeUtf8)
{
    struct Sample
    {
        unsigned char byte;
        const char* utf8;
    };
    const Sample samples[] = {
        {0x80, "\xc3\x87"},     {0x9b, "\xc2\xa2"},     {0x9e, "\xe2\x82\xa7"}, {0xa9, "\xe2\x8c\x90"},
        {0xb0, "\xe2\x96\x91"}, {0xb3, "\xe2\x94\x82"}, {0xc4, "\xe2\x94\x80"}, {0xc9, "\xe2\x95\x94"},
        {0xcd, "\xe2\x95\x90"}, {0xdb, "\xe2\x96\x88"}, {0xdf, "\xe2\x96\x80"}, {0xe1, "\xc3\x9f"},
        {0xe6, "\xc2\xb5"},     {0xf9, "\xe2\x88\x99"}, {0xfe, "\xe2\x96\xa0"}, {0xff, "\xc2\xa0"},
    };
    const console::internal::Cp437Char* table = console::internal::cp437Table();
    for (const Sample& sample : samples)
    {
        SCOPED_TRACE(static_cast<int>(sample.byte));
        // Each sample is checked in the table and again through a one-byte file.
        EXPECT_EQ(std::string(sample.utf8), std::string(table[sample.byte].bytes, table[sample.byte].length));
        EXPECT_EQ(withReset({std::string("text:") + sample.utf8}),
                  printed(std::string(1, static_cast<char>(sample.byte))));
    }
    // Every byte of the upper half is two or three bytes of UTF-8 for a code point above 0x9F, so
    // none can be read as a C1 control.
    for (unsigned byte = 0x80; byte < 0x100; ++byte)
    {
        SCOPED_TRACE(byte);
        const console::internal::Cp437Char& entry = table[byte];
        ASSERT_TRUE(entry.length == 2 || entry.length == 3);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(entry.bytes);
        // Two bytes carry 5 + 6 bits, three carry 4 + 6 + 6: C2 A0 gives (0x02 << 6) | 0x20 =
        // 0xA0, the lowest two-byte value accepted below, while C2 9B would give 0x9B, a C1
        // control.
        const unsigned code = entry.length == 2 ? ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu)
                                                : ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
        // By length, the lead byte must be 110xxxxx or 1110xxxx, and each following byte 10xxxxxx.
        EXPECT_EQ(entry.length == 2 ? 0xC0u : 0xE0u, b[0] & (entry.length == 2 ? 0xE0u : 0xF0u));
        for (unsigned k = 1; k < entry.length; ++k)
        {
            EXPECT_EQ(0x80u, b[k] & 0xC0u);
        }
        EXPECT_GE(code, entry.length == 2 ? 0xA0u : 0x800u); // shortest form, never a C1 control
    }
}

TEST(qelAnsi, ReadingStopsAtTheFirstEndOfTextByte)
{
    // Longer than one 64 KiB read, so the 0x1A lies in the second.
    std::string large(100000, 'x');
    // Nothing after the first 0x1A is parsed: finish drops a sequence or string that it cuts, and
    // the text before it still comes out.
    expectCases({
        {"text after 0x1A", "ab\x1a" + ESC + "[31mcd", {"text:ab"}},
        {"0x1A first",
         "\x1a"
         "abc",
         {}},
        {"0x1A inside a sequence",
         ESC + "[31\x1a"
               "m",
         {}},
        {"0x1A inside a string",
         "a" + ESC +
             "]0;\x1a"
             "b\x07"
             "c",
         {"text:a"}},
        {"0x1A past the first read",
         large + "\x1a"
                 "junk",
         {"text:" + large}},
        {"no 0x1A", "abc", {"text:abc"}},
    });
}

TEST(qelAnsi, SequencesAndCharactersSpanReads)
{
    // The printer reads 64 KiB at a time; put the sequence and a three-byte character across that edge.
    for (size_t before = 65530; before <= 65537; ++before)
    {
        SCOPED_TRACE(before);
        const std::string filler(before, 'x');
        // The 7-byte sequence follows before bytes. At 65530 its final m opens the second read. At
        // 65535 only the ESC is in the first read, so [ arrives through the Escape state. At 65536
        // the second read starts with ESC. 0xC4 then gives three bytes of UTF-8.
        EXPECT_EQ(withReset({"text:" + filler, "seq:1;33m", "text:\xe2\x94\x80"}),
                  printed(filler + ESC + "[1;33m\xc4"));
    }
    // Sequences dropped whole stay dropped when cut by a read.
    const std::string dropped[] = {ESC + "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17m", ESC + "[12?25l",
                                   ESC + "]0;title" + ESC + "\\", ESC + "[6n"};
    for (const std::string& sequence : dropped)
    {
        // From 65536 minus the sequence's length up to 65536, so the read's edge falls after each
        // of its bytes in turn and, last, before it.
        for (size_t before = 65536 - sequence.size(); before <= 65536; ++before)
        {
            SCOPED_TRACE(sequence.substr(1) + " after " + std::to_string(before));
            const std::string filler(before, 'x');
            // No part of the sequence may show between the filler and y.
            EXPECT_EQ(withReset({"text:" + filler + "y"}), printed(filler + sequence + "y"));
        }
    }
}

TEST(qelAnsi, FilesThatCannotBeReadGiveNoCall)
{
    qeltest::TempDir folder;
    // A readable file, so the null-sink call at the end fails only because of its sink.
    ASSERT_TRUE(qeltest::writeFileBytes(folder.file("art.ans"), "abc"));
    const std::string missing = folder.file("missing.ans");
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {
        {"missing file", missing.c_str()},
        {"folder", folder.path().c_str()},
        {"missing drive", "Q:\\art.ans"},
        {"null path", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingCommands commands;
        qelAnsi::printAnsiFile(c.path, &commands);
        // Not even reset: printAnsiFile returns before it makes a parser.
        EXPECT_EQ(Calls(), commands.calls);
    }
    // No sink: nothing to call, nothing to crash on.
    qelAnsi::printAnsiFile(folder.file("art.ans").c_str(), nullptr);
}

TEST(qelAnsi, LibraryPathsAreRead)
{
    qeltest::TempDir folder;
    ASSERT_TRUE(qeltest::writeFileBytes(folder.file("art.ans"), "ok\r\n"));
    // The temporary file's path, prefixed with C: and with each '/' turned into a backslash.
    std::string libraryPath = "C:" + folder.file("art.ans");
    for (char& c : libraryPath)
    {
        c = c == '/' ? '\\' : c;
    }
    RecordingCommands commands;
    qelAnsi::printAnsiFile(libraryPath.c_str(), &commands);
    EXPECT_EQ(withReset({"text:ok", "CR", "LF"}), commands.calls);
}

TEST(qelAnsi, AnyBytesGiveOnlyAllowedCalls)
{
    // Every byte value in many orders: text without control bytes, only the three controls, only
    // allowed sequences with bounded parameters, one reset at the end.
    std::string bytes;
    for (unsigned round = 0; round < 64; ++round)
    {
        for (unsigned i = 0; i < 256; ++i)
        {
            // The odd factor 2 * round + 1 permutes 0 to 255 modulo 256, so each round holds every
            // value once in its own order: round 1 maps i to 3i + 1, so i = 85 gives 256 & 0xFF =
            // 0.
            const unsigned char byte = static_cast<unsigned char>((i * (2 * round + 1) + round) & 0xFF);
            // 0x1A would end reading, so it is left out: 64 rounds of 255 bytes, 16320 in all.
            if (byte != 0x1A)
            {
                bytes += static_cast<char>(byte);
            }
        }
    }
    const Calls calls = printed(bytes);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("reset", calls.back());
    for (size_t i = 0; i + 1 < calls.size(); ++i)
    {
        const std::string& call = calls[i];
        SCOPED_TRACE(call);
        if (call.compare(0, 5, "text:") == 0)
        {
            for (size_t k = 5; k < call.size(); ++k)
            {
                const unsigned char c = static_cast<unsigned char>(call[k]);
                // UTF-8 bytes are all 0x80 or above, so only ASCII controls and DEL fail here.
                EXPECT_TRUE(c >= 0x20 && c != 0x7F);
            }
        }
        else if (call.compare(0, 4, "seq:") == 0)
        {
            EXPECT_NE(std::string::npos, std::string("mABCDHfsuJK").find(call.back()));
            EXPECT_EQ(std::string::npos, call.find_first_not_of("0123456789;", 4, call.size() - 5));
        }
        else
        {
            EXPECT_TRUE(call == "CR" || call == "LF" || call == "TAB");
        }
    }
}
