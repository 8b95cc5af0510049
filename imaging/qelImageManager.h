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

    // Appends the loader (no check for null or a repeat); the manager owns it from then on.
    void registerImageLoader(qelImageLoader* loader);
    // Appends the saver (no check for null or a repeat); the manager owns it from then on.
    void registerImageSaver(qelImageSaver* saver);
    // Removes the first entry equal to the pointer, without destroying it: the caller owns it again.
    // Nothing happens when the loader is not registered.
    void unregisterImageLoader(qelImageLoader* loader);
    // Removes the first entry equal to the pointer, without destroying it: the caller owns it again.
    // Nothing happens when the saver is not registered.
    void unregisterImageSaver(qelImageSaver* saver);
    // A copy of the loader list in registration order; the loaders stay the manager's.
    qelListImageLoaderPtr getRegisteredImageLoader();
    // A copy of the saver list in registration order; the savers stay the manager's.
    qelListImageSaverPtr getRegisteredImageSaver();

    // Offers the file to each loader, in registration order, that claims the text after the path's
    // last '.' (the whole path without one; case-sensitive), until one succeeds. Null entries are
    // skipped. The content never chooses. False for a null path or when none succeeds; a failed
    // load may leave the image changed.
    bool loadImage(const char* path, qelNativeImage& image);
    // Offers the image to each saver, in registration order, that claims the path's extension (as
    // loadImage does), until one succeeds. False for a null path or when none succeeds.
    bool saveImage(const char* path, const qelNativeImage& image);

    // The whole desktop as a bitmap of its own bit depth (32: the fourth byte becomes the alpha).
    // False when the system gives no bitmap, e.g. for an empty desktop.
    bool captureScreen(qelNativeImage& image);
    // captureScreen, then the BMP saver writes the file whatever its extension.
    bool captureScreen(const char* path);

    // Reads a raw pixel file (headerless, width * height pixels in the stated component order and
    // row order) into the image: Grayscale makes an 8-bit Grayscale image, Rgb and Bgr a 24-bit Rgb
    // one, Rgba and Bgra a 32-bit Rgb one. False for a null path, an order outside the table, an
    // empty file or one above 4,294,967,295 bytes, a size other than width * height * bytes per
    // pixel, a file that cannot be opened or read whole, or an image that cannot be created; the
    // image may then have changed.
    bool loadRawImage(const char* path, ComponentOrder order, FileOrientation orientation, uint32 width, uint32 height,
                      qelNativeImage& image);
    // Writes the image's pixels as a raw pixel file (headerless, in the stated component order and
    // row order), replacing the file. The order must fit the image's depth: Grayscale for 8 bits,
    // Rgb or Bgr for 24, Rgba or Bgra for 32. False for a null path, an order that does not fit, a
    // buffer other than width * height pixels, or a file that cannot be created, written or closed
    // (a failed write may leave part of the file).
    bool saveRawImage(const char* path, ComponentOrder order, FileOrientation orientation, qelNativeImage& image);

    // The whole-image operations below work through the qelImage interface, so any image kind
    // stands on either side.

    // convert(source, source's mode, source's bits per pixel, target).
    bool copy(const qelImage& source, qelImage& target);
    // True when both have the same size and every pixel the same colour.
    bool compare(const qelImage& a, const qelImage& b);
    // Creates the target with the mode, bits per pixel and the source's size, then stores every
    // source pixel's colour in it (the target's encoding converts). False when the target cannot be
    // created at that size.
    bool convert(const qelImage& source, qelImage::Mode mode, uint8 bitsPerPixel, qelImage& target);
    // Makes result an 8-bit Grayscale image of the inputs' size whose every pixel is the absolute
    // difference of their gray levels there. False when the sizes differ or result cannot be created.
    bool diff(const qelImage& a, const qelImage& b, qelImage& result);
    // Stores to in every pixel whose colour equals from (alpha included); always true.
    bool replace(const qelColor& from, const qelColor& to, qelImage& image);
    // Gives every pixel its negative colour (qelColor::getNegative: components inverted, opaque);
    // always true.
    bool negative(qelImage& image);
    // Turns the image clockwise by angle degrees, recreating it with width and height exchanged for
    // 90 and 270. True without change for 0 and 360; false for any other angle, an image with no
    // pixels, or when the image cannot be recreated (it may then have changed).
    bool rotate(qelImage& image, uint32 angle);
    // Mirrors the image in place: Horizontal swaps left and right, Vertical top and bottom. False
    // only for a direction outside the table.
    bool flip(FlipDirection direction, qelImage& image);
    // Makes target the rectangle at (x, y) of the given size, cut to the source's edges, with the
    // source's mode and bits per pixel. False when (x, y) lies outside the source, the rectangle is
    // empty or target cannot be created at its size.
    bool subImage(const qelImage& source, uint32 x, uint32 y, uint32 width, uint32 height, qelImage& target);
    // Draws source into target with its top-left pixel at (x, y); what falls outside the target is
    // dropped and the target keeps its size. Always true.
    bool pasteImage(const qelImage& source, uint32 x, uint32 y, qelImage& target);
    // Gives every pixel a random colour (qelColor::randomColor); false for an image with no pixels.
    bool randomize(qelImage& image);

private:
    qelImageManager();
    virtual ~qelImageManager();

    qelListImageLoaderPtr mLoaders;
    qelListImageSaverPtr mSavers;
};
} // namespace imaging
} // namespace QELLIB
