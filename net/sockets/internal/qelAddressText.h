#pragma once
// Reading and writing the numbers of address texts, shared by the address classes.

#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
namespace net
{
namespace internal
{
// Reads count numbers of at most 255 separated by separator into bytes: blanks before each number,
// then an optional '+', then digits of the base (16 allows a 0x prefix). Text after the last number
// is ignored. False, bytes unchanged, when a number is missing, signed '-' or above 255. A null text
// reads as empty.
bool readAddressBytes(const char* text, unsigned base, char separator, unsigned char* bytes, std::size_t count);

// Ends the process: a position outside an address is a caller's fault that no result can report.
[[noreturn]] void failAddressIndex(const char* kind, uint32 index, uint32 size);
} // namespace internal
} // namespace net
} // namespace QELLIB
