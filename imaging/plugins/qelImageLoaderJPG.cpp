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

// Everything alive across setjmp is made before it; a library error lands back here with false.
bool decode(FILE* file, qelNativeImage& image)
{
    // Zeroed, so that a failure inside the create step leaves nothing for destroy to free.
    jpeg_decompress_struct codec;
    std::memset(&codec, 0, sizeof(codec));
    internal::JpegErrors errors;
    codec.err = internal::initJpegErrors(errors);
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&codec);
        return false;
    }
    jpeg_create_decompress(&codec);
    jpeg_stdio_src(&codec, file);
    if (jpeg_read_header(&codec, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress(&codec);
        return false;
    }
    const uint32 width = codec.image_width;
    const uint32 height = codec.image_height;
    if (!image.create(qelImage::Mode::Rgb, 24, width, height) || image.getWidth() != width ||
        image.getHeight() != height)
    {
        jpeg_destroy_decompress(&codec);
        return false;
    }
    // Gray converts to R = G = B; CMYK and YCCK end in the library's fatal error.
    codec.out_color_space = JCS_RGB;
    jpeg_start_decompress(&codec);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (codec.output_components != 3 || codec.output_width != width || codec.output_height != height)
    {
        jpeg_destroy_decompress(&codec);
        return false;
    }
    JSAMPARRAY row =
        (*codec.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&codec), JPOOL_IMAGE,
                                   static_cast<JDIMENSION>(codec.output_width * codec.output_components), 1);
    unsigned char* pixels = image.getImageBuffer().getBuffer();
    while (codec.output_scanline < codec.output_height)
    {
        const JDIMENSION line = codec.output_scanline;
        if (jpeg_read_scanlines(&codec, row, 1) != 1)
        {
            jpeg_destroy_decompress(&codec);
            return false;
        }
        std::memcpy(pixels + line * rowBytes, row[0], rowBytes);
    }
    jpeg_finish_decompress(&codec);
    jpeg_destroy_decompress(&codec);
    // A truncated or damaged file decodes with filler: it did not load.
    return !errors.corrupt;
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
