#pragma once
// Text: the "ANSI code page", which is Windows-1252 held as an in-process table, and UTF-16 held
// as char16_t units.
//
// Where Linux and Windows differ:
// - The code page is always 1252, whatever the system's locale; CP_ACP on Windows follows the
//   system setting.
// - All 256 bytes round-trip: the five bytes that 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
//   0x9D) map to the control characters of the same value, as Windows maps them.
// - No best-fit mapping: every character outside the table becomes '?', where Windows without
//   WC_NO_BEST_FIT_CHARS would turn some of them into a similar letter ('\u0100' into 'A').

#include "qelTypes.h"

namespace QELLIB
{
namespace platform
{
namespace text
{
// The UTF-16 unit of one code-page byte; every byte has one.
QEL_API char16_t ansiToUtf16(char byte);

// The code-page byte of one UTF-16 unit, '?' when the code page lacks it (surrogates included).
QEL_API char utf16ToAnsi(char16_t unit);

// MultiByteToWideChar(CP_ACP, 0, text, count, units, count): one unit per byte, so it never
// fails and units receives exactly count units. NUL bytes convert like any other.
QEL_API void ansiToUtf16(const char* text, uint32 count, char16_t* units);

// WideCharToMultiByte(CP_ACP, 0, units, count, text, count, NULL, NULL): one byte per character,
// '?' for a character the code page lacks; a surrogate pair is one character and gives one '?',
// a lone surrogate gives one '?'. Returns the number of bytes written to text (at most count).
QEL_API uint32 utf16ToAnsi(const char16_t* units, uint32 count, char* text);
} // namespace text
} // namespace platform
} // namespace QELLIB
