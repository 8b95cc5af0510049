#include "qelImageSaverPNG.h"

#include "qelImageLoaderPNG.h"
#include "qelListString.h"
#include "qelNativeImage.h"
#include "internal/qelPluginFile.h"

#include <png.h>

#include <csetjmp>
#include <memory>
#include <new>

namespace QELLIB
{
namespace imaging
{
namespace
{
// 1, 3 or 4 bytes per pixel, a size, and every pixel in the buffer: libpng reads each row whole.
bool accepted(const qelNativeImage& image)
{
    const uint32 bytesPerPixel = image.getBitsPerPixel() / 8u;
    const uint64 size = static_cast<uint64>(image.getWidth()) * image.getHeight() * bytesPerPixel;
    return (bytesPerPixel == 1 || bytesPerPixel == 3 || bytesPerPixel == 4) && image.getWidth() != 0 &&
           image.getHeight() != 0 && image.getImageBuffer().getSize() == size;
}

// libpng reports errors by longjmp to the setjmp below: nothing here changes after it or has a
// destructor, and png, info and rows (height pointers) belong to the caller.
bool writeImage(png_structp png, png_infop info, FILE* file, const qelNativeImage* image, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
    {
        return false;
    }
    const uint32 width = image->getWidth();
    const uint32 height = image->getHeight();
    const unsigned char bytesPerPixel = static_cast<unsigned char>(image->getBitsPerPixel() / 8u);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, qelImageLoaderPNG::getColorType(bytesPerPixel), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // libpng takes non-const rows but only reads them when it transforms nothing.
    png_bytep pixels = const_cast<png_bytep>(image->getImageBuffer().getBuffer());
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    for (uint32 i = 0; i < height; ++i)
    {
        rows[i] = pixels + i * rowBytes;
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

bool encode(FILE* file, const qelNativeImage& image)
{
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[image.getHeight()]);
    if (!rows)
    {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
    {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    const bool written = info != nullptr && writeImage(png, info, file, &image, rows.get());
    png_destroy_write_struct(&png, &info);
    return written;
}
} // namespace

qelImageSaverPNG::qelImageSaverPNG()
{
}

qelImageSaverPNG::qelImageSaverPNG(const qelImageSaverPNG& other) : qelImageSaver(other)
{
}

qelImageSaverPNG::~qelImageSaverPNG()
{
}

qelImageSaverPNG& qelImageSaverPNG::operator=(const qelImageSaverPNG& other)
{
    qelImageSaver::operator=(other);
    return *this;
}

const char* qelImageSaverPNG::getName()
{
    return "PNG image saver v1.0";
}

void qelImageSaverPNG::getManagedExtentions(qelListString& extensions)
{
    extensions.clear();
    extensions.add(qelString("png"));
}

bool qelImageSaverPNG::save(const char* path, const qelNativeImage& image)
{
    if (!accepted(image))
    {
        return false;
    }
    return internal::withCFile(path, "wb", [&](FILE* file) { return saveFile(file, image); });
}

bool qelImageSaverPNG::saveFile(FILE* file, const qelNativeImage& image)
{
    if (file == nullptr || !accepted(image) || !encode(file, image))
    {
        return false;
    }
    // Buffered bytes that cannot land show only here.
    return std::fflush(file) == 0 && std::ferror(file) == 0;
}
} // namespace imaging
} // namespace QELLIB
