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
constexpr size_t SIGNATURE_SIZE = 8;

// libpng's state and what the header said. It lives in decode, outside the functions that call
// setjmp, so a longjmp back into them finds every field as last stored.
struct PngRead
{
    png_structp png;
    png_infop info;
    png_uint_32 width;
    png_uint_32 height;
    unsigned char bytesPerPixel; // 0: a file refused
    size_t rowBytes;
};

// libpng reports errors by longjmp to the setjmp below; these two hold nothing of their own that
// changes after it, and nothing with a destructor. Reads the header and sets up the transforms.
bool readHeader(PngRead* read, FILE* file)
{
    if (setjmp(png_jmpbuf(read->png)))
    {
        return false;
    }
    png_init_io(read->png, file);
    png_set_sig_bytes(read->png, static_cast<int>(SIGNATURE_SIZE));
    png_read_info(read->png, read->info);
    read->width = png_get_image_width(read->png, read->info);
    read->height = png_get_image_height(read->png, read->info);
    read->bytesPerPixel = png_get_bit_depth(read->png, read->info) == 8
                              ? qelImageLoaderPNG::getBytesPerPixel(png_get_color_type(read->png, read->info))
                              : 0;
    if (read->bytesPerPixel != 0)
    {
        // Interlaced files need the library's passes; the pixels come out the same.
        png_set_interlace_handling(read->png);
        png_read_update_info(read->png, read->info);
        read->rowBytes = png_get_rowbytes(read->png, read->info);
    }
    return true;
}

// Every row into rows, then the chunks after the image data up to IEND.
bool readPixels(PngRead* read, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(read->png)))
    {
        return false;
    }
    png_read_image(read->png, rows);
    png_read_end(read->png, nullptr);
    return true;
}

// Frees libpng's state however decode ends.
class PngReadRelease
{
public:
    explicit PngReadRelease(PngRead& read) : mRead(read) {}
    ~PngReadRelease() { png_destroy_read_struct(&mRead.png, &mRead.info, nullptr); }
    PngReadRelease(const PngReadRelease&) = delete;
    PngReadRelease& operator=(const PngReadRelease&) = delete;

private:
    PngRead& mRead;
};

bool decode(FILE* file, qelNativeImage& image)
{
    PngRead read{};
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (read.png == nullptr)
    {
        return false;
    }
    const PngReadRelease release(read);
    read.info = png_create_info_struct(read.png);
    if (read.info == nullptr || !readHeader(&read, file) || read.bytesPerPixel == 0)
    {
        return false;
    }
    const uint64 rowBytes = static_cast<uint64>(read.width) * read.bytesPerPixel;
    const unsigned char bitsPerPixel = read.bytesPerPixel == 3 ? 24 : 32;
    if (read.rowBytes != rowBytes || !image.create(qelImage::Mode::Rgb, bitsPerPixel, read.width, read.height) ||
        image.getWidth() != read.width || image.getHeight() != read.height)
    {
        return false;
    }
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[read.height]);
    if (!rows)
    {
        return false;
    }
    png_bytep pixels = image.getImageBuffer().getBuffer();
    for (png_uint_32 i = 0; i < read.height; ++i)
    {
        rows[i] = pixels + i * rowBytes;
    }
    return readPixels(&read, rows.get());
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
