#pragma once
// Reads Truevision TGA files ("tga"): colour-mapped (24-bit map, 8-bit indices), true-colour (15,
// 16, 24 and 32 bits) and 8-bit gray, plain or run-length coded. Colour files give 24- or 32-bit Rgb
// images, gray ones 8-bit Grayscale images; gray with alpha is refused. Every file is read as stored
// bottom row first, whatever its origin bits say.

#include "qelImageLoader.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace imaging
{
class QEL_API qelImageLoaderTGA : public qelImageLoader
{
public:
    qelImageLoaderTGA();
    qelImageLoaderTGA(const qelImageLoaderTGA& other);
    ~qelImageLoaderTGA() override;
    qelImageLoaderTGA& operator=(const qelImageLoaderTGA& other);

    const char* getName() override;                                // "TGA image loader v1.0"
    void getManagedExtentions(qelListString& extensions) override; // "tga"
    // False for a file the reader cannot decode (it names a missing file or an unknown type on the
    // standard error stream) or whose texels the image cannot take.
    bool load(const char* path, qelNativeImage& image) override;
};
} // namespace imaging
} // namespace QELLIB
