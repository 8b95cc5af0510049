#pragma once
// Reads uncompressed Windows bitmap files ("bmp"): 8, 16, 24 and 32 bits per pixel, bottom-up rows,
// compression 0 (or 3 with 16 or 32 bits, the masks not read). An 8-bit file gives its palette
// indices as gray levels (the palette is ignored), a 16-bit file its values as RGB565; top-down and
// 1- or 4-bit files are refused. The file size field must equal the data's length, and every bound
// is tested in 64 bits before anything is allocated for the pixels.

#include "qelImageLoader.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelMemoryBuffer;

namespace imaging
{
class QEL_API qelImageLoaderBMP : public qelImageLoader
{
public:
    qelImageLoaderBMP();
    qelImageLoaderBMP(const qelImageLoaderBMP& other);
    ~qelImageLoaderBMP() override;
    qelImageLoaderBMP& operator=(const qelImageLoaderBMP& other);

    const char* getName() override;                                // "BMP image loader v1.0"
    void getManagedExtentions(qelListString& extensions) override; // "bmp"
    // Reads the whole file (false for a file above 4,294,967,295 bytes, a folder or no byte read)
    // and decodes the bytes read with loadBuffer.
    bool load(const char* path, qelNativeImage& image) override;
    // Decodes a whole bitmap file held in memory into an Rgb image of the file's bits per pixel.
    // False for any data it refuses; the image may then be created but not filled.
    virtual bool loadBuffer(const unsigned char* data, uint32 size, qelNativeImage& image);

    // Bytes (0 to 3) that bring width * bytesPerPixel up to a multiple of 4; height is not used.
    static unsigned char getRowPadding(unsigned char bytesPerPixel, uint32 width, uint32 height);
    // A 32-bit bitmap file in memory (54 bytes of headers, then unpadded rows) as a 24-bit one: the
    // headers copied with 24 bits, image and file size; rows padded with zeros. False unless the
    // source has 32 bits per pixel, a positive width and height, and every size (in 64 bits) fits
    // 32 bits and the source; the target is untouched unless its allocation failed. The source
    // and the target must be two buffers.
    static bool convert32bppTo24bpp(const qelMemoryBuffer& source, qelMemoryBuffer& target);
};
} // namespace imaging
} // namespace QELLIB
