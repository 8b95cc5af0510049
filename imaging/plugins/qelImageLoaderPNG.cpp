#include "qelImageLoaderPNG.h"

#include "qelListString.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "internal/qelPluginFile.h"

#include <png.h>

#include <csetjmp>

namespace QELLIB
{
namespace imaging
{
namespace
{
constexpr size_t SIGNATURE_SIZE = 8;

// Everything alive across setjmp is made before it; a library error lands back here with false.
bool decode(FILE* file, qelNativeImage& image)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
    {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    qelMemoryBuffer rows;
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, static_cast<int>(SIGNATURE_SIZE));
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const unsigned char bytesPerPixel = qelImageLoaderPNG::getBytesPerPixel(png_get_color_type(png, info));
    bool loaded = false;
    if (png_get_bit_depth(png, info) == 8 && bytesPerPixel != 0)
    {
        // Interlaced files need the library's passes; the pixels come out the same.
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const unsigned char bitsPerPixel = bytesPerPixel == 3 ? 24 : 32;
        const uint64 rowBytes = static_cast<uint64>(width) * bytesPerPixel;
        if (image.create(qelImage::Mode::Rgb, bitsPerPixel, width, height) && image.getWidth() == width &&
            image.getHeight() == height && png_get_rowbytes(png, info) == rowBytes &&
            rows.allocate(static_cast<uint32>(height * sizeof(png_bytep))) &&
            rows.getSize() == height * sizeof(png_bytep))
        {
            png_bytep pixels = image.getImageBuffer().getBuffer();
            png_bytepp pointers = reinterpret_cast<png_bytepp>(rows.getBuffer());
            for (png_uint_32 i = 0; i < height; ++i)
            {
                pointers[i] = pixels + i * rowBytes;
            }
            png_read_image(png, pointers);
            loaded = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return loaded;
}
} // namespace

qelImageLoaderPNG::qelImageLoaderPNG()
{
}

qelImageLoaderPNG::qelImageLoaderPNG(const qelImageLoaderPNG& other) : qelImageLoader(other)
{
}

qelImageLoaderPNG::~qelImageLoaderPNG()
{
}

qelImageLoaderPNG& qelImageLoaderPNG::operator=(const qelImageLoaderPNG& other)
{
    qelImageLoader::operator=(other);
    return *this;
}

const char* qelImageLoaderPNG::getName()
{
    return "PNG image loader v1.1";
}

void qelImageLoaderPNG::getManagedExtentions(qelListString& extensions)
{
    extensions.clear();
    extensions.add(qelString("png"));
}

bool qelImageLoaderPNG::load(const char* path, qelNativeImage& image)
{
    return internal::withCFile(path, "rb", [&](FILE* file) { return loadFile(file, image); });
}

bool qelImageLoaderPNG::loadFile(FILE* file, qelNativeImage& image)
{
    png_byte signature[SIGNATURE_SIZE];
    if (file == nullptr || std::fread(signature, 1, SIGNATURE_SIZE, file) != SIGNATURE_SIZE ||
        png_sig_cmp(signature, 0, SIGNATURE_SIZE) != 0)
    {
        return false;
    }
    return decode(file, image);
}

unsigned char qelImageLoaderPNG::getBytesPerPixel(unsigned char colorType)
{
    switch (colorType)
    {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 0;
    }
}

int qelImageLoaderPNG::getColorType(unsigned char bytesPerPixel)
{
    switch (bytesPerPixel)
    {
    case 4:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    case 3:
        return PNG_COLOR_TYPE_RGB;
    default:
        return PNG_COLOR_TYPE_GRAY;
    }
}
} // namespace imaging
} // namespace QELLIB
