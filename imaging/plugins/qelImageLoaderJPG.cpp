#include "qelImageLoaderJPG.h"

#include "qelListString.h"
#include "qelNativeImage.h"
#include "internal/qelJpegErrors.h"
#include "internal/qelPluginFile.h"

#include <cstring>

namespace QELLIB
{
namespace imaging
{
namespace
{
constexpr uint32 JFIF_HEADER_SIZE = 20;
// Start of image, APP0 of 16 bytes, "JFIF\0", version 1.01.
const unsigned char JFIF_101[13] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01};

// The codec and its error manager. They live in decode, outside the functions that call setjmp,
// so a longjmp back into them finds every field as last stored.
struct JpegRead
{
    jpeg_decompress_struct codec;
    internal::JpegErrors errors;
};

// libjpeg reports fatal errors by longjmp to the setjmp below; these two hold nothing of their own
// that changes after it, and nothing with a destructor. Reads the header and starts decompressing
// to RGB; false for a file refused.
bool startRead(JpegRead* read, FILE* file)
{
    if (setjmp(read->errors.jump))
    {
        return false;
    }
    jpeg_create_decompress(&read->codec);
    jpeg_stdio_src(&read->codec, file);
    if (jpeg_read_header(&read->codec, TRUE) != JPEG_HEADER_OK)
    {
        return false;
    }
    // Gray converts to R = G = B; CMYK and YCCK end in the library's fatal error.
    read->codec.out_color_space = JCS_RGB;
    jpeg_start_decompress(&read->codec);
    return read->codec.output_components == 3 && read->codec.output_width == read->codec.image_width &&
           read->codec.output_height == read->codec.image_height;
}

// Every scan line into pixels (rows of rowBytes, top down), then the end of the file.
bool readRows(JpegRead* read, unsigned char* pixels, size_t rowBytes)
{
    if (setjmp(read->errors.jump))
    {
        return false;
    }
    JSAMPARRAY row = (*read->codec.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&read->codec), JPOOL_IMAGE,
                                                      static_cast<JDIMENSION>(rowBytes), 1);
    while (read->codec.output_scanline < read->codec.output_height)
    {
        const JDIMENSION line = read->codec.output_scanline;
        if (jpeg_read_scanlines(&read->codec, row, 1) != 1)
        {
            return false;
        }
        std::memcpy(pixels + line * rowBytes, row[0], rowBytes);
    }
    jpeg_finish_decompress(&read->codec);
    return true;
}

// Frees the codec's memory however decode ends.
class JpegReadRelease
{
public:
    explicit JpegReadRelease(JpegRead& read) : mRead(read) {}
    ~JpegReadRelease() { jpeg_destroy_decompress(&mRead.codec); }
    JpegReadRelease(const JpegReadRelease&) = delete;
    JpegReadRelease& operator=(const JpegReadRelease&) = delete;

private:
    JpegRead& mRead;
};

bool decode(FILE* file, qelNativeImage& image)
{
    JpegRead read;
    // Zeroed, so that a failure inside the create step leaves nothing for destroy to free.
    std::memset(&read.codec, 0, sizeof(read.codec));
    read.codec.err = internal::initJpegErrors(read.errors);
    const JpegReadRelease release(read);
    if (!startRead(&read, file))
    {
        return false;
    }
    const uint32 width = read.codec.output_width;
    const uint32 height = read.codec.output_height;
    if (!image.create(qelImage::Mode::Rgb, 24, width, height) || image.getWidth() != width ||
        image.getHeight() != height ||
        !readRows(&read, image.getImageBuffer().getBuffer(), static_cast<size_t>(width) * 3))
    {
        return false;
    }
    // A truncated or damaged file decodes with filler: it did not load.
    return !read.errors.corrupt;
}
} // namespace

qelImageLoaderJPG::qelImageLoaderJPG()
{
}

qelImageLoaderJPG::qelImageLoaderJPG(const qelImageLoaderJPG& other) : qelImageLoader(other)
{
}

qelImageLoaderJPG::~qelImageLoaderJPG()
{
}

qelImageLoaderJPG& qelImageLoaderJPG::operator=(const qelImageLoaderJPG& other)
{
    qelImageLoader::operator=(other);
    return *this;
}

const char* qelImageLoaderJPG::getName()
{
    return "JPG image loader v1.1";
}

void qelImageLoaderJPG::getManagedExtentions(qelListString& extensions)
{
    extensions.clear();
    extensions.add(qelString("jpg"));
    extensions.add(qelString("jpeg"));
}

bool qelImageLoaderJPG::load(const char* path, qelNativeImage& image)
{
    return internal::withCFile(path, "rb", [&](FILE* file) { return loadFile(file, image); });
}

bool qelImageLoaderJPG::loadFile(FILE* file, qelNativeImage& image)
{
    return file != nullptr && decode(file, image);
}

bool qelImageLoaderJPG::checkHeader(unsigned char* data, uint32 size)
{
    return data != nullptr && size >= JFIF_HEADER_SIZE && std::memcmp(data, JFIF_101, sizeof(JFIF_101)) == 0 &&
           data[18] == 0 && data[19] == 0;
}

bool qelImageLoaderJPG::checkHeader(FILE* file)
{
    if (file == nullptr)
    {
        return false;
    }
    unsigned char bytes[JFIF_HEADER_SIZE];
    const size_t count = std::fread(bytes, 1, sizeof(bytes), file);
    const bool valid = checkHeader(bytes, static_cast<uint32>(count));
    std::rewind(file);
    return valid;
}
} // namespace imaging
} // namespace QELLIB
