#pragma once
// Writes PNG files ("png") through libpng: Rgb images of 3 bytes per pixel as RGB files, 4 as RGBA
// and 1 as 8-bit gray files, not interlaced, default compression. Any other image (16 bits, no
// pixels, a buffer short of width * height * bytes per pixel) is refused before anything is opened
// or written, so an existing file keeps its content.

#include "qelImageSaver.h"
#include "qelTypes.h"

#include <cstdio>

namespace QELLIB
{
namespace imaging
{
class QEL_API qelImageSaverPNG : public qelImageSaver
{
public:
    qelImageSaverPNG();
    qelImageSaverPNG(const qelImageSaverPNG& other);
    ~qelImageSaverPNG() override;
    qelImageSaverPNG& operator=(const qelImageSaverPNG& other);

    const char* getName() override;                                // "PNG image saver v1.0"
    void getManagedExtentions(qelListString& extensions) override; // "png"
    // Refuses the image first, then opens the file ("wb") and runs saveFile; false also when the
    // close fails.
    bool save(const char* path, const qelNativeImage& image) override;
    // Encodes at the file's current position; false for a refused image, a library error, or when
    // the final flush fails or the stream's error flag is set.
    virtual bool saveFile(FILE* file, const qelNativeImage& image);
};
} // namespace imaging
} // namespace QELLIB
