#pragma once
// Writes 24-bit Rgb images as baseline JPEG files ("jpg", "jpeg") through libjpeg, at quality
// mQuality (which libjpeg caps at 100: every quantisation step 1). Any other image, or one whose
// buffer is short of width * height * 3 bytes, is refused before anything is opened or written.

#include "qelImageSaver.h"
#include "qelTypes.h"

#include <cstdio>

namespace QELLIB
{
namespace imaging
{
class QEL_API qelImageSaverJPG : public qelImageSaver
{
public:
    // The quality passed to the encoder.
    static constexpr int mQuality = 255;

    qelImageSaverJPG();
    qelImageSaverJPG(const qelImageSaverJPG& other);
    ~qelImageSaverJPG() override;
    qelImageSaverJPG& operator=(const qelImageSaverJPG& other);

    const char* getName() override;                                // "JPG image saver v1.0"
    void getManagedExtentions(qelListString& extensions) override; // "jpg", "jpeg"
    // Refuses the image first, then opens the file ("wb") and runs saveFile; false also when the
    // close fails.
    bool save(const char* path, const qelNativeImage& image) override;
    // Encodes at the file's current position; false for a refused image, a library error, or when
    // the final flush fails or the stream's error flag is set.
    virtual bool saveFile(FILE* file, const qelNativeImage& image);
};
} // namespace imaging
} // namespace QELLIB
