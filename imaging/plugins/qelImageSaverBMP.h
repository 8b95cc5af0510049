#pragma once
// Writes Rgb images of 8, 16, 24 or 32 bits per pixel as uncompressed Windows bitmap files
// ("bmp"): bottom-up rows padded to 4 bytes; 8 bits with a gray-ramp palette, 16 bits as RGB565
// with compression 3 and its three masks after the header (pixel offset 66) so other readers take
// the colours right. Any other image (Grayscale, Indexed, other depths) is refused before the file
// is opened, so an existing file keeps its content.

#include "qelImageSaver.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace imaging
{
class QEL_API qelImageSaverBMP : public qelImageSaver
{
public:
    qelImageSaverBMP();
    qelImageSaverBMP(const qelImageSaverBMP& other);
    ~qelImageSaverBMP() override;
    qelImageSaverBMP& operator=(const qelImageSaverBMP& other);

    const char* getName() override;                                // "BMP image saver v1.0"
    void getManagedExtentions(qelListString& extensions) override; // "bmp"
    // False when the image is refused, the file above 4,294,967,295 bytes, the file cannot be
    // opened, or a write or the close fails.
    bool save(const char* path, const qelNativeImage& image) override;
};
} // namespace imaging
} // namespace QELLIB
