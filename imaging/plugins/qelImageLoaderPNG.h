#pragma once
// Reads PNG files ("png") through libpng: 8-bit RGB files as 24-bit Rgb images and 8-bit RGBA files
// as 32-bit ones; palette, gray, gray-with-alpha and 16-bit files are refused. Interlaced files
// load like their plain twins. Library errors end a load with false, never the process.

#include "qelImageLoader.h"
#include "qelTypes.h"

#include <cstdio>

namespace QELLIB
{
namespace imaging
{
class QEL_API qelImageLoaderPNG : public qelImageLoader
{
public:
    qelImageLoaderPNG();
    qelImageLoaderPNG(const qelImageLoaderPNG& other);
    ~qelImageLoaderPNG() override;
    qelImageLoaderPNG& operator=(const qelImageLoaderPNG& other);

    const char* getName() override;                                // "PNG image loader v1.1"
    void getManagedExtentions(qelListString& extensions) override; // "png"
    // Opens the file ("rb"), then loadFile; false when it cannot be opened.
    bool load(const char* path, qelNativeImage& image) override;
    // Decodes from the file's current position up to its IEND chunk; false for a refused or corrupt
    // file, also one damaged after its pixels (the image may then be created but not filled).
    virtual bool loadFile(FILE* file, qelNativeImage& image);

    // Bytes per pixel of a PNG colour type: 2 (RGB) gives 3, 6 (RGBA) 4, any other 0.
    static unsigned char getBytesPerPixel(unsigned char colorType);
    // PNG colour type of a pixel size: 4 bytes gives 6 (RGBA), 3 gives 2 (RGB), any other 0 (gray).
    static int getColorType(unsigned char bytesPerPixel);
};
} // namespace imaging
} // namespace QELLIB
