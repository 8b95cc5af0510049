// Drives the image serializer over an image built from the input: its mode, bits per pixel and size
// (up to 24 x 24), then its pixel bytes, then a script of steps chosen by the input: setFormat (also
// values that are no format), serialize, deserialize, loadData (also null), clearData, setImage and
// re-creating the image behind the serializer's back. Besides crashes, overruns and leaks, broken
// invariants abort:
// - the remaining size never exceeds the size, and is 0 without a usable image;
// - a write of n bytes takes min(8n, remaining) bits off the remaining size;
// - serializer steps never change an image's layout, and on a 24-bit image change only the data
//   bits of the format (loadData only clears them before writing);
// - bytes written from the format's first bit read back, bits past the capacity read as 0, and
//   without a usable image every read gives zeros.

#include "qelImageSerializer.h"
#include "qelImageSerializerFormat.h"
#include "qelNativeImage.h"
#include "internal/qelFuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
constexpr int MAX_STEPS = 48;

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::vector<uint8> bytesOf(const qelNativeImage& image)
{
    const qelMemoryBuffer& buffer = image.getImageBuffer();
    if (buffer.getSize() == 0)
    {
        return {};
    }
    return std::vector<uint8>(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

// The data bits of each colour byte, by format value; 0 for values that are no format. A cursor
// keeps its byte across setFormat, so a one-bit format may write bit 0 of any colour byte until the
// next clearData: exact asks for the format's own colour only.
uint8 maskOf(int format, uint32 byteIndex, bool exact)
{
    if (format >= 0 && format <= 2)
    {
        return !exact || byteIndex % 3 == static_cast<uint32>(format) ? 1 : 0;
    }
    if (format >= 3 && format <= 10)
    {
        return static_cast<uint8>((1u << (format - 2)) - 1);
    }
    return 0;
}

// Only the format's data bits may differ between the two byte runs of an unchanged layout.
void checkOnlyDataBits(const std::vector<uint8>& before, const std::vector<uint8>& after, int format, bool exact)
{
    check(before.size() == after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        check(((before[i] ^ after[i]) & ~maskOf(format, static_cast<uint32>(i), exact)) == 0);
    }
}

void createImage(qelfuzz::Input& input, qelNativeImage& image)
{
    static const struct
    {
        qelImage::Mode::Enum mode;
        unsigned char bits;
    } kinds[] = {{qelImage::Mode::Rgb, 24}, {qelImage::Mode::Rgb, 24}, {qelImage::Mode::Grayscale, 8},
                 {qelImage::Mode::Rgb, 16}, {qelImage::Mode::Rgb, 32}, {qelImage::Mode::Indexed, 24},
                 {qelImage::Mode::Rgb, 4}};
    const uint8 kind = input.byte() % (sizeof(kinds) / sizeof(kinds[0]));
    const uint32 width = input.byte() % 25;
    const uint32 height = input.byte() % 25;
    if (!image.create(kinds[kind].mode, kinds[kind].bits, width, height))
    {
        return;
    }
    const std::string pixels = input.bytes(image.getImageBuffer().getSize());
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        image.getImageBuffer()[static_cast<uint32>(i)] = static_cast<uint8>(pixels[i]);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    qelfuzz::Input input(data, size);
    qelNativeImage image;
    createImage(input, image);
    qelImageSerializer serializer;
    serializer.setImage(&image);
    // The image and its size as setImage left them: the serializer works while they stay.
    bool attached = true;
    uint32 width = image.getWidth();
    uint32 height = image.getHeight();

    for (int step = 0; step < MAX_STEPS && !input.done(); ++step)
    {
        const bool usable = attached && image.getMode() == qelImage::Mode::Rgb && image.getBitsPerPixel() == 24 &&
                            image.getWidth() == width && image.getHeight() == height;
        check(serializer.getRemainingSize() <= serializer.getSize());
        if (!usable)
        {
            check(serializer.getSize() == 0 && serializer.getRemainingSize() == 0);
        }
        const int format = serializer.getFormat().getValue();
        const std::vector<uint8> before = bytesOf(image);
        const uint8 operation = input.byte() % 8;
        switch (operation)
        {
        case 0:
        {
            qelImageSerializerFormat chosen(static_cast<int>(input.byte() % 13) - 1);
            serializer.setFormat(chosen);
            check(bytesOf(image) == before);
            break;
        }
        case 1:
        {
            const std::string bytes = input.bytes(input.byte());
            const uint32 remaining = serializer.getRemainingSize();
            serializer.serializeData(bytes.data(), static_cast<uint32>(bytes.size()));
            const uint64 written = static_cast<uint64>(bytes.size()) * 8;
            check(serializer.getRemainingSize() == (written >= remaining ? 0 : remaining - written));
            checkOnlyDataBits(before, bytesOf(image), format, false);
            break;
        }
        case 2:
        {
            std::vector<uint8> read(input.byte(), 0xAA);
            serializer.deserializeData(read.data(), static_cast<uint32>(read.size()));
            check(bytesOf(image) == before);
            if (!usable)
            {
                for (uint8 byte : read)
                {
                    check(byte == 0);
                }
            }
            break;
        }
        case 3:
        {
            const uint8 count = input.byte();
            const std::string bytes = input.bytes(count);
            serializer.loadData(count == 0 ? nullptr : reinterpret_cast<const uint8*>(bytes.data()),
                                static_cast<uint32>(bytes.size()));
            checkOnlyDataBits(before, bytesOf(image), format, true);
            break;
        }
        case 4:
            serializer.clearData();
            check(serializer.getRemainingSize() == serializer.getSize());
            check(bytesOf(image) == before);
            break;
        case 5:
        {
            // Bytes written from the first bit read back; bits past the capacity read as 0.
            const std::string bytes = input.bytes(input.byte());
            const uint64 capacity = serializer.getSize();
            serializer.clearData();
            serializer.serializeData(bytes.data(), static_cast<uint32>(bytes.size()));
            serializer.clearData();
            std::vector<uint8> read(bytes.size(), 0xAA);
            serializer.deserializeData(read.data(), static_cast<uint32>(read.size()));
            for (uint64 bit = 0; bit < read.size() * 8; ++bit)
            {
                const uint32 got = (read[bit / 8] >> (bit % 8)) & 1;
                const uint32 wrote = (static_cast<uint8>(bytes[bit / 8]) >> (bit % 8)) & 1;
                check(got == (bit < capacity ? wrote : 0));
            }
            checkOnlyDataBits(before, bytesOf(image), format, true);
            break;
        }
        case 6:
            attached = input.byte() % 8 != 0;
            serializer.setImage(attached ? &image : nullptr);
            width = image.getWidth();
            height = image.getHeight();
            check(!attached || (image.getMode() == qelImage::Mode::Rgb && image.getBitsPerPixel() == 24));
            break;
        default:
            // Re-created behind the serializer's back: it must not use the old pixels.
            createImage(input, image);
            break;
        }
    }
    return 0;
}
