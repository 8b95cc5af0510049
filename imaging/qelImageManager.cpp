/*
 * Runs the image-file registry. Loading and saving pick plug-ins by the path's extension through
 * runFirstClaiming, which tries each claiming plug-in in list order until one succeeds. The
 * constructor registers BMP, JPG and PNG savers and loaders plus a TGA loader, and the destructor
 * deletes each distinct plug-in once. Screen capture copies the desktop into a memory bitmap and
 * rebuilds it as a whole BMP file in memory with bitmapToFile. The BMP loader then decodes that
 * buffer. CaptureObjects releases the system handles on every exit path.
 */
#include "qelImageManager.h"

#include "qelFiles.h"
#include "qelImageLoaderBMP.h"
#include "qelImageLoaderJPG.h"
#include "qelImageLoaderPNG.h"
#include "qelImageLoaderTGA.h"
#include "qelImageSaverBMP.h"
#include "qelImageSaverJPG.h"
#include "qelImageSaverPNG.h"
#include "qelListString.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelPlatformGdi.h"
#include "qelString.h"
#include "internal/qelBmpLayout.h"

#include <cstring>
#include <set>
#include <vector>

namespace QELLIB
{
namespace imaging
{
namespace
{
// The first plug-in of the list, from start on, that claims extension and whose run succeeds.
template <class List, class Run>
bool runFirstClaiming(List& plugins, const char* path, Run run)
{
    // A null path gives no extension to match, so no plug-in is asked.
    if (path == nullptr)
    {
        return false;
    }
    qelString extension;
    // Taken once per call and compared case-sensitively with each claimed extension below.
    qelFiles::getFileExtention(path, extension);
    for (uint32 i = 0; i < plugins.size(); ++i)
    {
        auto* plugin = plugins[i];
        if (plugin == nullptr)
        {
            continue;
        }
        // Each plug-in reports its extensions anew on every call; nothing is cached between calls.
        qelListString claimed;
        plugin->getManagedExtentions(claimed);
        for (uint32 e = 0; e < claimed.size(); ++e)
        {
            // A claiming plug-in that fails does not end the search: later plug-ins claiming the
            // extension still get their turn. A plug-in listing the extension twice is run twice.
            if (claimed[e] == extension && run(*plugin))
            {
                return true;
            }
        }
    }
    return false;
}

// Releases what a capture made, in the order Windows wants: the bitmap out of the memory DC, the
// DCs, then the bitmap.
struct CaptureObjects
{
    // Each handle stays NULL_HANDLE until acquired, so the destructor releases only what the
    // capture got to before it stopped.
    platform::Handle desktop = platform::NULL_HANDLE;
    platform::Handle screenDC = platform::NULL_HANDLE;
    platform::Handle memoryDC = platform::NULL_HANDLE;
    platform::Handle bitmap = platform::NULL_HANDLE;
    platform::Handle previous = platform::NULL_HANDLE;

    ~CaptureObjects()
    {
        namespace gdi = platform::gdi;
        // The memory DC gets its original object back before either is deleted. previous is set
        // only once the bitmap has been selected.
        if (previous != platform::NULL_HANDLE)
        {
            gdi::selectObject(memoryDC, previous);
        }
        if (memoryDC != platform::NULL_HANDLE)
        {
            gdi::deleteDC(memoryDC);
        }
        if (screenDC != platform::NULL_HANDLE)
        {
            // A DC from getDC is released against its window rather than deleted.
            gdi::releaseDC(desktop, screenDC);
        }
        if (bitmap != platform::NULL_HANDLE)
        {
            // Deleted last, once no DC has it selected.
            gdi::deleteObject(bitmap);
        }
    }
};

// The captured bitmap as a bitmap file in memory: headers, then the rows bottom-up from offset 54.
bool bitmapToFile(const CaptureObjects& objects, qelMemoryBuffer& file)
{
    namespace gdi = platform::gdi;
    namespace bmp = internal::bmp;
    gdi::BitmapInfo info;
    // The first getDIBits call passes no buffer and zero lines, so it only fills the header with
    // the bitmap's size, depth and dimensions.
    std::memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = bmp::INFO_HEADER_SIZE;
    if (gdi::getDIBits(objects.memoryDC, objects.bitmap, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS) == 0)
    {
        return false;
    }
    gdi::BitmapInfoHeader& header = info.bmiHeader;
    const uint64 width = header.biWidth < 0 ? 0 : static_cast<uint64>(header.biWidth);
    // A negative height marks top-down rows, so its magnitude is the row count; a negative width
    // counts as zero.
    const uint64 rows = header.biHeight < 0 ? 0 - static_cast<sint64>(header.biHeight) : header.biHeight;
    uint64 imageSize = header.biSizeImage;
    if (imageSize == 0)
    {
        imageSize = width * rows * (header.biBitCount + 7u) / 8;
    }
    // Each row is rounded up to a multiple of 4 bytes. For example, 101 pixels at 24 bits is (2424
    // + 31) / 32 * 4 = 304 bytes. The buffer is never made smaller than this total, so the second
    // getDIBits has room for every row.
    const uint64 paddedRows = rows * ((width * header.biBitCount + 31) / 32 * 4);
    if (imageSize < paddedRows)
    {
        imageSize = paddedRows;
    }
    // The file-size field is 32 bits, so a larger bitmap cannot be described.
    if (imageSize + bmp::HEADERS_SIZE > 0xFFFFFFFFu)
    {
        return false;
    }
    const uint32 fileSize = static_cast<uint32>(imageSize + bmp::HEADERS_SIZE);
    // A zero-size buffer is refused as well as a failed allocation.
    if (!file.allocate(fileSize) || file.getSize() == 0)
    {
        return false;
    }
    unsigned char* out = file.getBuffer();
    // Asks for uncompressed rows, so the pixels after the headers match the compression field
    // written below.
    header.biCompression = gdi::BI_RGB;
    // The second call copies all rows into the buffer just past the headers.
    if (gdi::getDIBits(objects.memoryDC, objects.bitmap, 0, static_cast<uint32>(rows), out + bmp::HEADERS_SIZE, &info,
                       gdi::DIB_RGB_COLORS) == 0)
    {
        return false;
    }
    // The headers are filled from info as the second call left it.
    bmp::writeFileHeader(out, fileSize, bmp::HEADERS_SIZE);
    bmp::write32(out + bmp::AT_HEADER_SIZE, header.biSize);
    bmp::write32(out + bmp::AT_WIDTH, static_cast<uint32>(header.biWidth));
    bmp::write32(out + bmp::AT_HEIGHT, static_cast<uint32>(header.biHeight));
    bmp::write16(out + bmp::AT_PLANES, header.biPlanes);
    bmp::write16(out + bmp::AT_BIT_COUNT, header.biBitCount);
    bmp::write32(out + bmp::AT_COMPRESSION, header.biCompression);
    bmp::write32(out + bmp::AT_IMAGE_SIZE, header.biSizeImage);
    bmp::write32(out + bmp::AT_X_PELS, static_cast<uint32>(header.biXPelsPerMeter));
    bmp::write32(out + bmp::AT_Y_PELS, static_cast<uint32>(header.biYPelsPerMeter));
    bmp::write32(out + bmp::AT_COLORS_USED, header.biClrUsed);
    bmp::write32(out + bmp::AT_COLORS_IMPORTANT, header.biClrImportant);
    return true;
}
} // namespace

qelImageManager& qelImageManager::getInstance()
{
    // Built once, also when the first calls race; destroyed at exit.
    static qelImageManager instance;
    return instance;
}

// Built-ins come first in each list, so they are tried before any plug-in registered later for the
// same extension.
qelImageManager::qelImageManager()
{
    registerImageSaver(new qelImageSaverBMP());
    registerImageLoader(new qelImageLoaderBMP());
    registerImageSaver(new qelImageSaverJPG());
    registerImageLoader(new qelImageLoaderJPG());
    registerImageSaver(new qelImageSaverPNG());
    registerImageLoader(new qelImageLoaderPNG());
    registerImageLoader(new qelImageLoaderTGA());
}

qelImageManager::~qelImageManager()
{
    // One object may sit in both lists or twice in one: each distinct object, known by its most
    // derived address, is destroyed once. Every address is taken before the first delete, since
    // asking a destroyed object for it would read freed memory.
    std::set<const void*> seen;
    std::vector<qelImageSaver*> savers;
    std::vector<qelImageLoader*> loaders;
    for (uint32 i = 0; i < mSavers.size(); ++i)
    {
        qelImageSaver* saver = mSavers[i];
        // The cast to void* gives the most derived object's address. A plug-in that is both saver
        // and loader is therefore found as one object through either base.
        if (saver != nullptr && seen.insert(dynamic_cast<const void*>(saver)).second)
        {
            savers.push_back(saver);
        }
    }
    for (uint32 i = 0; i < mLoaders.size(); ++i)
    {
        qelImageLoader* loader = mLoaders[i];
        if (loader != nullptr && seen.insert(dynamic_cast<const void*>(loader)).second)
        {
            loaders.push_back(loader);
        }
    }
    for (qelImageSaver* saver : savers)
    {
        delete saver;
    }
    // Cleared after the deletes so the lists hold no pointers to destroyed objects.
    mSavers.clear();
    for (qelImageLoader* loader : loaders)
    {
        delete loader;
    }
    mLoaders.clear();
}

// Nulls and repeats are stored as given; lookup skips nulls and the destructor deletes repeats
// once.
void qelImageManager::registerImageLoader(qelImageLoader* loader)
{
    mLoaders.add(loader);
}

void qelImageManager::registerImageSaver(qelImageSaver* saver)
{
    mSavers.add(saver);
}

void qelImageManager::unregisterImageLoader(qelImageLoader* loader)
{
    mLoaders.erase(loader);
}

void qelImageManager::unregisterImageSaver(qelImageSaver* saver)
{
    mSavers.erase(saver);
}

qelListImageLoaderPtr qelImageManager::getRegisteredImageLoader()
{
    return mLoaders;
}

qelListImageSaverPtr qelImageManager::getRegisteredImageSaver()
{
    return mSavers;
}

bool qelImageManager::loadImage(const char* path, qelNativeImage& image)
{
    // Called only for loaders claiming the extension; path and image are captured by reference.
    return runFirstClaiming(mLoaders, path, [&](qelImageLoader& loader) { return loader.load(path, image); });
}

bool qelImageManager::saveImage(const char* path, const qelNativeImage& image)
{
    // Same search as loadImage over the saver list.
    return runFirstClaiming(mSavers, path, [&](qelImageSaver& saver) { return saver.save(path, image); });
}

bool qelImageManager::captureScreen(qelNativeImage& image)
{
    namespace gdi = platform::gdi;
    // Declared first so its destructor releases every handle acquired below on each return path.
    CaptureObjects objects;
    gdi::Rect rect;
    objects.desktop = gdi::getDesktopWindow();
    if (objects.desktop == platform::NULL_HANDLE || !gdi::getWindowRect(objects.desktop, rect))
    {
        return false;
    }
    objects.screenDC = gdi::getDC(objects.desktop);
    if (objects.screenDC == platform::NULL_HANDLE)
    {
        return false;
    }
    objects.memoryDC = gdi::createCompatibleDC(objects.screenDC);
    if (objects.memoryDC == platform::NULL_HANDLE)
    {
        return false;
    }
    // Desktop size in pixels from its window rectangle.
    const sint32 width = rect.right - rect.left;
    const sint32 height = rect.bottom - rect.top;
    objects.bitmap = gdi::createCompatibleBitmap(objects.screenDC, width, height);
    if (objects.bitmap == platform::NULL_HANDLE)
    {
        return false;
    }
    // Selecting the bitmap into the memory DC makes bitBlt copy the screen into it. The old object
    // is kept for CaptureObjects to restore.
    objects.previous = gdi::selectObject(objects.memoryDC, objects.bitmap);
    if (objects.previous == platform::NULL_HANDLE ||
        !gdi::bitBlt(objects.memoryDC, 0, 0, width, height, objects.screenDC, 0, 0, gdi::SRCCOPY))
    {
        return false;
    }
    qelMemoryBuffer file;
    if (!bitmapToFile(objects, file))
    {
        return false;
    }
    qelImageLoaderBMP loader;
    // The capture reaches the image through the BMP decoder, as a BMP file would.
    return loader.loadBuffer(file.getBuffer(), file.getSize(), image);
}

bool qelImageManager::captureScreen(const char* path)
{
    qelNativeImage image;
    if (!captureScreen(image))
    {
        return false;
    }
    qelImageSaverBMP saver;
    // The BMP saver is called directly, not through saveImage, so the extension picks nothing.
    return saver.save(path, image);
}
} // namespace imaging
} // namespace QELLIB
