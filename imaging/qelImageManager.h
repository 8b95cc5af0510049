#pragma once
// The one entry point of qelImage for image files: a registry of loader and saver plug-ins, chosen
// by the file name's extension, and screen capture.
//
// One manager for the process (getInstance), built on first use with the built-in plug-ins and
// destroyed at exit. The manager owns every plug-in in its lists: at its end each distinct object
// is destroyed once, also one registered twice or as both loader and saver. It takes no lock:
// register and unregister before concurrent loadImage and saveImage calls, which only read.

#include "ComponentOrder.h"
#include "FileOrientation.h"
#include "FlipDirection.h"
#include "qelImage.h"
#include "qelListImageLoaderPtr.h"
#include "qelListImageSaverPtr.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace imaging
{
class qelColor;
class qelNativeImage;

class QEL_API qelImageManager
{
public:
    // The manager; every call, from any thread, returns the same object.
    static qelImageManager& getInstance();

    qelImageManager(const qelImageManager&) = delete;
    qelImageManager& operator=(const qelImageManager&) = delete;

    // Appends the plug-in (no check for null or a repeat); the manager owns it from then on.
    void registerImageLoader(qelImageLoader* loader);
    void registerImageSaver(qelImageSaver* saver);
    // Removes the first entry equal to the pointer, without destroying it: the caller owns it again.
    void unregisterImageLoader(qelImageLoader* loader);
    void unregisterImageSaver(qelImageSaver* saver);
    // Copies of the lists in registration order; the plug-ins stay the manager's.
    qelListImageLoaderPtr getRegisteredImageLoader();
    qelListImageSaverPtr getRegisteredImageSaver();

    // Offers the file to each plug-in, in registration order, that claims the text after the path's
    // last '.' (the whole path without one; case-sensitive), until one succeeds. Null entries are
    // skipped. The content never chooses. False when none succeeds; a failed load may leave the
    // image changed.
    bool loadImage(const char* path, qelNativeImage& image);
    bool saveImage(const char* path, const qelNativeImage& image);

    // The whole desktop as a bitmap of its own bit depth (32: the fourth byte becomes the alpha).
    // False when the system gives no bitmap, e.g. for an empty desktop.
    bool captureScreen(qelNativeImage& image);
    // captureScreen, then the BMP saver writes the file whatever its extension.
    bool captureScreen(const char* path);

    // Raw pixel files (headerless, in the stated component order and row order) into and out of a
    // native image.
    bool loadRawImage(const char* path, ComponentOrder order, FileOrientation orientation, uint32 width, uint32 height,
                      qelNativeImage& image);
    bool saveRawImage(const char* path, ComponentOrder order, FileOrientation orientation, qelNativeImage& image);

    // Whole-image operations through the qelImage interface, so any image kind on either side.
    bool copy(const qelImage& source, qelImage& target);
    bool compare(const qelImage& a, const qelImage& b);
    bool convert(const qelImage& source, qelImage::Mode mode, uint8 bitsPerPixel, qelImage& target);
    bool diff(const qelImage& a, const qelImage& b, qelImage& result);
    bool replace(const qelColor& from, const qelColor& to, qelImage& image);
    bool negative(qelImage& image);
    bool rotate(qelImage& image, uint32 angle);
    bool flip(FlipDirection direction, qelImage& image);
    bool subImage(const qelImage& source, uint32 x, uint32 y, uint32 width, uint32 height, qelImage& target);
    bool pasteImage(const qelImage& source, uint32 x, uint32 y, qelImage& target);
    bool randomize(qelImage& image);

private:
    qelImageManager();
    virtual ~qelImageManager();

    qelListImageLoaderPtr mLoaders;
    qelListImageSaverPtr mSavers;
};
} // namespace imaging
} // namespace QELLIB
