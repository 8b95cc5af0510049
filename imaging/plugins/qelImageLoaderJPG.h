#pragma once
// Reads JPEG files ("jpg", "jpeg") through libjpeg into 24-bit Rgb images: colour and gray files
// (gray becomes R = G = B); CMYK and YCCK files, and data that libjpeg had to patch (a truncated
// file, a bad entropy code), are refused. Library errors end a load with false, never the process.

#include "qelImageLoader.h"
#include "qelTypes.h"

#include <cstdio>

namespace QELLIB
{
namespace imaging
{
class QEL_API qelImageLoaderJPG : public qelImageLoader
{
public:
    qelImageLoaderJPG();
    qelImageLoaderJPG(const qelImageLoaderJPG& other);
    ~qelImageLoaderJPG() override;
    qelImageLoaderJPG& operator=(const qelImageLoaderJPG& other);

    const char* getName() override;                                // "JPG image loader v1.1"
    void getManagedExtentions(qelListString& extensions) override; // "jpg", "jpeg"
    // Opens the file ("rb"), then loadFile; false when it cannot be opened.
    bool load(const char* path, qelNativeImage& image) override;
    // Decodes from the file's current position; false for a refused or corrupt file (the image may
    // then be created but not filled).
    virtual bool loadFile(FILE* file, qelNativeImage& image);

    // Whether the first 20 bytes start a JFIF 1.01 file without thumbnail; fewer give false.
    static bool checkHeader(unsigned char* data, uint32 size);
    // checkHeader of up to 20 bytes read from the current position; rewinds to the file's start.
    static bool checkHeader(FILE* file);
};
} // namespace imaging
} // namespace QELLIB
