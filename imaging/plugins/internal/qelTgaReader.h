#pragma once
// The TGA reader behind qelImageLoaderTGA: decodes a Truevision TGA file into a texture described
// with OpenGL format codes. Not exported, not installed.
//
// Refused, with a null result: a short header, identification field, colour map or pixel stream
// (run-length data never wraps at its end); texels above 4,294,967,295 bytes or beyond memory; a
// colour-mapped file without a 24-bit map, with indices other than 8 bits or an index past the map;
// a true-colour depth other than 15, 16, 24 or 32 (15 reads as 16); type 0, silently; any other
// unknown type, named on the standard error stream.

#include "qelTypes.h"

#include <cstdio>

namespace QELLIB
{
namespace imaging
{
class qelNativeImage;

// The OpenGL pixel formats a texture is described with.
constexpr int TGA_FORMAT_RGB = 0x1907;
constexpr int TGA_FORMAT_RGBA = 0x1908;
constexpr int TGA_FORMAT_LUMINANCE = 0x1909;
constexpr int TGA_FORMAT_LUMINANCE_ALPHA = 0x190A;

// A decoded file: width * height texels of components bytes each, rows in file order, bytes in the
// order format names. Owned by the caller, who deletes it (and with it the texels).
struct TgaTexture
{
    int width = 0;
    int height = 0;
    int format = 0;
    int components = 0;
    unsigned int id = 0; // never set or read here
    unsigned char* texels = nullptr;

    TgaTexture() = default;
    TgaTexture(const TgaTexture&) = delete;
    TgaTexture& operator=(const TgaTexture&) = delete;
    ~TgaTexture() { delete[] texels; }
};

// Opens the file ("rb"), reads it with readTgaStream and closes it. When it cannot be opened,
// writes "error: couldn't open \"<path>\"!" to the standard error stream and returns null.
TgaTexture* readTgaFile(const char* path);
// Decodes from the stream's current position; null when refused (see above).
TgaTexture* readTgaStream(FILE* file);
// What the loader makes of a stream, decoded straight into the image: RGB and RGBA as 24- and
// 32-bit Rgb, LUMINANCE as 8-bit Grayscale, the file's first row the image's bottom row, the same
// texels readTgaStream gives. False when refused, for another format, or when the image cannot be
// made that size (the image may then be created but not filled).
bool readTgaImage(FILE* file, qelNativeImage& image);
// readTgaImage of the file opened as readTgaFile opens it (naming one it cannot open).
bool loadTgaFile(const char* path, qelNativeImage& image);
} // namespace imaging
} // namespace QELLIB
