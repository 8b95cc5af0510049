#include "qelImageSaverJPG.h"

#include "qelListString.h"
#include "qelMemoryBuffer.h"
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
// 24 bits, a size, and every pixel in the buffer.
bool accepted(const qelNativeImage& image)
{
    const uint64 size = static_cast<uint64>(image.getWidth()) * image.getHeight() * 3;
    return image.getBitsPerPixel() == 24 && image.getWidth() != 0 && image.getHeight() != 0 &&
           image.getImageBuffer().getSize() == size;
}

// The codec and its error manager. They live in saveFile, outside encode, so a longjmp back into
// encode finds every field as last stored.
struct JpegWrite
{
    jpeg_compress_struct codec;
    internal::JpegErrors errors;
};

// libjpeg reports fatal errors by longjmp to the setjmp below: nothing here changes after it or
// has a destructor. row holds one row of the image.
bool encode(JpegWrite* write, FILE* file, const qelNativeImage* image, unsigned char* row)
{
    if (setjmp(write->errors.jump))
    {
        return false;
    }
    jpeg_compress_struct* codec = &write->codec;
    jpeg_create_compress(codec);
    jpeg_stdio_dest(codec, file);
    codec->image_width = image->getWidth();
    codec->image_height = image->getHeight();
    codec->input_components = 3;
    codec->in_color_space = JCS_RGB;
    jpeg_set_defaults(codec);
    jpeg_set_quality(codec, qelImageSaverJPG::mQuality, TRUE);
    jpeg_start_compress(codec, TRUE);
    const size_t rowBytes = static_cast<size_t>(image->getWidth()) * 3;
    const unsigned char* pixels = image->getImageBuffer().getBuffer();
    JSAMPROW rows[1] = {row};
    while (codec->next_scanline < codec->image_height)
    {
        std::memcpy(row, pixels + codec->next_scanline * rowBytes, rowBytes);
        jpeg_write_scanlines(codec, rows, 1);
    }
    jpeg_finish_compress(codec);
    return true;
}
} // namespace

qelImageSaverJPG::qelImageSaverJPG()
{
}

qelImageSaverJPG::qelImageSaverJPG(const qelImageSaverJPG& other) : qelImageSaver(other)
{
}

qelImageSaverJPG::~qelImageSaverJPG()
{
}

qelImageSaverJPG& qelImageSaverJPG::operator=(const qelImageSaverJPG& other)
{
    qelImageSaver::operator=(other);
    return *this;
}

const char* qelImageSaverJPG::getName()
{
    return "JPG image saver v1.0";
}

void qelImageSaverJPG::getManagedExtentions(qelListString& extensions)
{
    extensions.clear();
    extensions.add(qelString("jpg"));
    extensions.add(qelString("jpeg"));
}

bool qelImageSaverJPG::save(const char* path, const qelNativeImage& image)
{
    if (!accepted(image))
    {
        return false;
    }
    return internal::withCFile(path, "wb", [&](FILE* file) { return saveFile(file, image); });
}

bool qelImageSaverJPG::saveFile(FILE* file, const qelNativeImage& image)
{
    if (file == nullptr || !accepted(image))
    {
        return false;
    }
    qelMemoryBuffer row;
    const uint32 rowBytes = image.getWidth() * 3;
    if (!row.allocate(rowBytes) || row.getSize() != rowBytes)
    {
        return false;
    }
    JpegWrite write;
    // Zeroed, so that a failure inside the create step leaves nothing for destroy to free.
    std::memset(&write.codec, 0, sizeof(write.codec));
    write.codec.err = internal::initJpegErrors(write.errors);
    const bool encoded = encode(&write, file, &image, row.getBuffer());
    jpeg_destroy_compress(&write.codec);
    if (!encoded)
    {
        return false;
    }
    // Buffered bytes that cannot land show only here.
    return std::fflush(file) == 0 && std::ferror(file) == 0;
}
} // namespace imaging
} // namespace QELLIB
