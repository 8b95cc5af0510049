#pragma once
// Reading .ico files inside the layer: the directory, the entry nearest a wanted size and its
// pixels (BMP of 1, 4, 8, 24 or 32 bits, or PNG), scaled by nearest neighbour to that size, in the
// form gdi::createIcon takes. The bytes may be anything: every count, offset and size is checked
// against them in 64-bit arithmetic before use, and nothing outside them is read.
//
// Decisions:
// - An entry's own header (BITMAPINFOHEADER or the PNG's IHDR) gives its size, which must agree
//   with the directory (a width or height byte of 0 means 256) and be 1..256 on each side; the
//   directory's colour count, planes and bit count are not used.
// - Only entries that pass those checks are candidates; the nearest by |w - W| + |h - H| wins,
//   then the deepest (PNG counts as 32 bits), then the first. Only that one is decoded: when its
//   pixels turn out bad, there is no icon (decoding every entry in turn would let one file cost
//   thousands of decodes).
// - BMP entries: BI_RGB only, height twice the image's (the XOR image, then the AND mask), rows
//   bottom-up and padded to 4 bytes, a palette of biClrUsed entries (0: all 2^bits) inside the
//   entry; a palette index past it reads as black. A 32-bit entry may leave out its AND mask (some
//   writers do): its mask is then where alpha is 0. Colours below 32 bits have alpha 0.
// - A 1-bit entry gives a monochrome picture; its XOR pixel is white (1) when its palette colour
//   is white and black otherwise, as the layer's monochrome bitmaps store colours.
// - A PNG entry: any colour type and depth, reduced to 8-bit RGBA; the mask is 1 where alpha is 0.

#include "qelTypes.h"

#include <vector>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// Largest side of an icon image, and of a picture asked for.
constexpr sint32 ICO_MAX_SIDE = 256;

// An icon in gdi::createIcon's layout.
struct IcoPicture
{
    sint32 width = 0;
    sint32 height = 0;
    std::vector<uint32> colour;      // 0xAARRGGBB, top row first; empty for a monochrome picture
    std::vector<unsigned char> mask; // rows of (width + 7) / 8 bytes, top first, 1 = transparent;
                                     // monochrome: 2 x height rows, the AND mask over the XOR image
};

// Whether bytes are an .ico file with at least one entry that is a candidate.
bool icoHasEntry(const unsigned char* bytes, uint64 size);

// 0 with picture made from the entry nearest width x height (each 1..ICO_MAX_SIDE) and scaled to it;
// EINVAL when the bytes give none or a size is out of range, ENOMEM.
int readIco(const unsigned char* bytes, uint64 size, sint32 width, sint32 height, IcoPicture& picture);
} // namespace internal
} // namespace platform
} // namespace QELLIB
