// The manager's whole-image operations. Each is defined through the qelImage interface, one colour
// at a time, so any image kind stands on either side. When every image involved is exactly a
// qelNativeImage with a whole buffer, the same results are reached on the bytes: at an equal number
// of bytes per pixel a pixel's bytes read and written back are the same bytes, so moving them stands
// for moving the colour.

#include "qelImageManager.h"

#include "qelColor.h"
#include "qelNativeImage.h"
#include "internal/qelExactClass.h"
#include "internal/qelGrayLevel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace QELLIB
{
namespace imaging
{
namespace
{
// The native image whose bytes may stand for its colours: exactly that class, an encoding of 1 to
// 4 bytes per pixel and a buffer of exactly width * height pixels, at least one. Null otherwise.
const qelNativeImage* wholeNative(const qelImage& image)
{
    if (!rtti::isExactly<qelNativeImage>(image))
    {
        return nullptr;
    }
    const qelNativeImage& native = static_cast<const qelNativeImage&>(image);
    const uint64 bytesPerPixel = native.getBitsPerPixel() / 8u;
    if (bytesPerPixel == 0 || bytesPerPixel > 4 || native.getImageBuffer().getSize() == 0 ||
        static_cast<uint64>(native.getWidth()) * native.getHeight() * bytesPerPixel !=
            native.getImageBuffer().getSize())
    {
        return nullptr;
    }
    return &native;
}

qelNativeImage* wholeNative(qelImage& image)
{
    return const_cast<qelNativeImage*>(wholeNative(static_cast<const qelImage&>(image)));
}

uint32 bytesPerPixelOf(const qelNativeImage& image)
{
    return image.getBitsPerPixel() / 8u;
}

bool sameSize(const qelImage& a, const qelImage& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight();
}

// Exchanges the colours of two pixels.
void swapPixels(qelImage& image, uint32 x1, uint32 y1, uint32 x2, uint32 y2)
{
    qelColor first;
    qelColor second;
    image.getColor(x1, y1, first);
    image.getColor(x2, y2, second);
    image.setColor(x1, y1, second);
    image.setColor(x2, y2, first);
}

// The luminance of an opaque colour, split by component: getGrayscale at alpha 255 adds the three
// weighted terms in this order and truncates, and each term depends on one component only, so
// summing these terms in the same order gives the same level without its divisions.
struct OpaqueLuminance
{
    double red[256];
    double green[256];
    double blue[256];

    OpaqueLuminance()
    {
        const double alpha = 255;
        for (int level = 0; level < 256; ++level)
        {
            red[level] = 0.3 * level * alpha / 255;
            green[level] = 0.59 * level * alpha / 255;
            blue[level] = 0.11 * level * alpha / 255;
        }
    }

    // The level one byte keeps for an opaque colour: a gray keeps its own.
    uint8 levelOf(uint8 r, uint8 g, uint8 b) const
    {
        double level = red[r] + green[g];
        level += blue[b];
        const uint8 luminance = static_cast<uint8>(level);
        return r == g && r == b ? r : luminance;
    }
};

const OpaqueLuminance& opaqueLuminance()
{
    static const OpaqueLuminance table;
    return table;
}

// The pixels of a 24- or 32-bit image stored as gray levels, by the rule every 8-bit image keeps.
template <uint32 BytesPerPixel>
void colorToGray(const uint8* in, uint8* out, uint32 pixels)
{
    const OpaqueLuminance& table = opaqueLuminance();
    for (uint32 i = 0; i < pixels; ++i, in += BytesPerPixel)
    {
        if (BytesPerPixel == 4 && in[3] != 255)
        {
            out[i] = qelColor(in[0], in[1], in[2], in[3]).getGrayscale();
            continue;
        }
        out[i] = table.levelOf(in[0], in[1], in[2]);
    }
}

// convert's copy on the bytes; false when these two encodings have no byte path here.
bool convertBytes(const qelNativeImage& source, qelNativeImage& target)
{
    const uint32 sourceBytes = bytesPerPixelOf(source);
    const uint32 targetBytes = bytesPerPixelOf(target);
    const uint32 pixels = source.getWidth() * source.getHeight();
    const uint8* in = source.getImageBuffer().getBuffer();
    uint8* out = target.getImageBuffer().getBuffer();
    if (sourceBytes == targetBytes)
    {
        std::memmove(out, in, static_cast<size_t>(pixels) * sourceBytes);
        return true;
    }
    if (sourceBytes == 3 && targetBytes == 1)
    {
        colorToGray<3>(in, out, pixels);
        return true;
    }
    if (sourceBytes == 4 && targetBytes == 1)
    {
        colorToGray<4>(in, out, pixels);
        return true;
    }
    return false;
}

// Where pixel (x, y) of a width x height image goes when it turns clockwise by 90, 180 or 270
// degrees: the geometry of qelMathUtils::rotatePoint, kept inline for the per-pixel loops.
inline void turnedPoint(uint32 width, uint32 height, uint32 angle, uint32 x, uint32 y, uint32& outX, uint32& outY)
{
    if (angle == 90)
    {
        outX = height - 1 - y;
        outY = x;
    }
    else if (angle == 180)
    {
        outX = width - 1 - x;
        outY = height - 1 - y;
    }
    else
    {
        outX = y;
        outY = width - 1 - x;
    }
}

// Side of the square tiles a quarter turn walks, in pixels: a source tile and the tile it becomes
// fit the first-level cache together, and with rows a power of two apart (the usual widths) the
// 32 rows read and the 32 rows written still find room in its sets, where 64 would evict each other.
constexpr uint32 TILE_SIDE = 32;

// A quarter turn of whole pixels of N bytes from `in` (width x height) into `out` (height x
// width), tile by tile. Each source column of a tile becomes part of one target row.
template <size_t N>
void turnQuarter(const uint8* in, uint8* out, uint32 width, uint32 height, bool clockwise)
{
    const size_t sourceRow = static_cast<size_t>(width) * N;
    const size_t targetRow = static_cast<size_t>(height) * N;
    for (uint32 y0 = 0; y0 < height; y0 += TILE_SIDE)
    {
        const uint32 y1 = std::min(height, y0 + TILE_SIDE);
        for (uint32 x0 = 0; x0 < width; x0 += TILE_SIDE)
        {
            const uint32 x1 = std::min(width, x0 + TILE_SIDE);
            for (uint32 x = x0; x < x1; ++x)
            {
                const uint8* from = in + y0 * sourceRow + static_cast<size_t>(x) * N;
                if (clockwise)
                {
                    // (x, y) goes to (height - 1 - y, x): the column runs right to left.
                    uint8* to = out + x * targetRow + static_cast<size_t>(height - 1 - y0) * N;
                    for (uint32 y = y0; y < y1; ++y, from += sourceRow, to -= N)
                    {
                        std::memcpy(to, from, N);
                    }
                }
                else
                {
                    // (x, y) goes to (y, width - 1 - x): the column runs left to right.
                    uint8* to = out + (width - 1 - x) * targetRow + static_cast<size_t>(y0) * N;
                    for (uint32 y = y0; y < y1; ++y, from += sourceRow, to += N)
                    {
                        std::memcpy(to, from, N);
                    }
                }
            }
        }
    }
}

// A half turn: the pixel order reversed.
template <size_t N>
void turnHalf(const uint8* in, uint8* out, size_t pixels)
{
    uint8* to = out + pixels * N;
    for (size_t i = 0; i < pixels; ++i, in += N)
    {
        to -= N;
        std::memcpy(to, in, N);
    }
}

template <size_t N>
void turnPixels(const uint8* in, uint8* out, uint32 width, uint32 height, uint32 angle)
{
    if (angle == 180)
    {
        turnHalf<N>(in, out, static_cast<size_t>(width) * height);
    }
    else
    {
        turnQuarter<N>(in, out, width, height, angle == 90);
    }
}

// Mirrors every row of whole pixels of N bytes left to right, in place.
template <size_t N>
void mirrorRows(uint8* bytes, uint32 width, uint32 height)
{
    const size_t rowSize = static_cast<size_t>(width) * N;
    for (uint32 y = 0; y < height; ++y)
    {
        uint8* left = bytes + y * rowSize;
        uint8* right = left + rowSize - N;
        for (uint32 x = 0; x < width / 2; ++x, left += N, right -= N)
        {
            uint8 held[N];
            std::memcpy(held, left, N);
            std::memcpy(left, right, N);
            std::memcpy(right, held, N);
        }
    }
}
} // namespace

bool qelImageManager::copy(const qelImage& source, qelImage& target)
{
    return convert(source, source.getMode(), source.getBitsPerPixel(), target);
}

bool qelImageManager::compare(const qelImage& a, const qelImage& b)
{
    if (!sameSize(a, b))
    {
        return false;
    }
    const qelNativeImage* nativeA = wholeNative(a);
    const qelNativeImage* nativeB = wholeNative(b);
    // Each encoding reads distinct bytes as distinct colours, so equal bytes mean equal colours.
    if (nativeA != nullptr && nativeB != nullptr && bytesPerPixelOf(*nativeA) == bytesPerPixelOf(*nativeB))
    {
        const qelMemoryBuffer& bufferA = nativeA->getImageBuffer();
        return std::memcmp(bufferA.getBuffer(), nativeB->getImageBuffer().getBuffer(), bufferA.getSize()) == 0;
    }
    for (uint32 y = 0; y < a.getHeight(); ++y)
    {
        for (uint32 x = 0; x < a.getWidth(); ++x)
        {
            qelColor colorA;
            qelColor colorB;
            a.getColor(x, y, colorA);
            b.getColor(x, y, colorB);
            if (colorA != colorB)
            {
                return false;
            }
        }
    }
    return true;
}

bool qelImageManager::convert(const qelImage& source, qelImage::Mode mode, uint8 bitsPerPixel, qelImage& target)
{
    if (!target.create(mode, bitsPerPixel, source.getWidth(), source.getHeight()))
    {
        return false;
    }
    if (!sameSize(source, target))
    {
        return false;
    }
    const qelNativeImage* nativeSource = wholeNative(source);
    qelNativeImage* nativeTarget = wholeNative(target);
    if (nativeSource != nullptr && nativeTarget != nullptr && convertBytes(*nativeSource, *nativeTarget))
    {
        return true;
    }
    for (uint32 y = 0; y < source.getHeight(); ++y)
    {
        for (uint32 x = 0; x < source.getWidth(); ++x)
        {
            qelColor color;
            source.getColor(x, y, color);
            target.setColor(x, y, color);
        }
    }
    return true;
}

bool qelImageManager::diff(const qelImage& a, const qelImage& b, qelImage& result)
{
    if (!sameSize(a, b))
    {
        return false;
    }
    if (!result.create(qelImage::Mode::Grayscale, 8, a.getWidth(), a.getHeight()) || !sameSize(a, result))
    {
        return false;
    }
    for (uint32 y = 0; y < result.getHeight(); ++y)
    {
        for (uint32 x = 0; x < result.getWidth(); ++x)
        {
            qelColor colorA;
            qelColor colorB;
            a.getColor(x, y, colorA);
            b.getColor(x, y, colorB);
            const int levelA = internal::grayLevelOf(colorA);
            const int levelB = internal::grayLevelOf(colorB);
            qelColor difference;
            difference.setGrayscale(static_cast<unsigned char>(levelA > levelB ? levelA - levelB : levelB - levelA));
            result.setColor(x, y, difference);
        }
    }
    return true;
}

bool qelImageManager::replace(const qelColor& from, const qelColor& to, qelImage& image)
{
    for (uint32 y = 0; y < image.getHeight(); ++y)
    {
        for (uint32 x = 0; x < image.getWidth(); ++x)
        {
            qelColor color;
            image.getColor(x, y, color);
            if (color == from)
            {
                image.setColor(x, y, to);
            }
        }
    }
    return true;
}

bool qelImageManager::negative(qelImage& image)
{
    qelNativeImage* native = wholeNative(image);
    const uint32 bytesPerPixel = native != nullptr ? bytesPerPixelOf(*native) : 0;
    if (bytesPerPixel == 1 || bytesPerPixel == 3 || bytesPerPixel == 4)
    {
        // A gray level's negative is the complemented level; alpha becomes opaque.
        qelMemoryBuffer& buffer = native->getImageBuffer();
        uint8* bytes = buffer.getBuffer();
        const uint32 size = buffer.getSize();
        if (bytesPerPixel != 4)
        {
            for (uint32 i = 0; i < size; ++i)
            {
                bytes[i] = static_cast<uint8>(~bytes[i]);
            }
            return true;
        }
        for (uint32 i = 0; i < size; i += 4)
        {
            bytes[i] = static_cast<uint8>(~bytes[i]);
            bytes[i + 1] = static_cast<uint8>(~bytes[i + 1]);
            bytes[i + 2] = static_cast<uint8>(~bytes[i + 2]);
            bytes[i + 3] = 255;
        }
        return true;
    }
    for (uint32 y = 0; y < image.getHeight(); ++y)
    {
        for (uint32 x = 0; x < image.getWidth(); ++x)
        {
            qelColor color;
            image.getColor(x, y, color);
            image.setColor(x, y, color.getNegative());
        }
    }
    return true;
}

bool qelImageManager::rotate(qelImage& image, uint32 angle)
{
    if (angle == 0 || angle == 360)
    {
        return true;
    }
    if (angle != 90 && angle != 180 && angle != 270)
    {
        return false;
    }
    if (image.getWidth() == 0 || image.getHeight() == 0)
    {
        return false;
    }
    qelNativeImage turned;
    if (!copy(image, turned))
    {
        return false;
    }
    const uint32 width = turned.getWidth();
    const uint32 height = turned.getHeight();
    const uint32 newWidth = angle == 180 ? width : height;
    const uint32 newHeight = angle == 180 ? height : width;
    if (!image.create(turned.getMode(), turned.getBitsPerPixel(), newWidth, newHeight))
    {
        return false;
    }
    if (image.getWidth() != newWidth || image.getHeight() != newHeight)
    {
        return false;
    }
    qelNativeImage* native = wholeNative(image);
    const qelNativeImage* from = wholeNative(turned);
    if (native != nullptr && from != nullptr && bytesPerPixelOf(*native) == bytesPerPixelOf(*from))
    {
        const uint8* in = from->getImageBuffer().getBuffer();
        uint8* out = native->getImageBuffer().getBuffer();
        switch (bytesPerPixelOf(*native))
        {
        case 1:
            turnPixels<1>(in, out, width, height, angle);
            break;
        case 2:
            turnPixels<2>(in, out, width, height, angle);
            break;
        case 3:
            turnPixels<3>(in, out, width, height, angle);
            break;
        default:
            turnPixels<4>(in, out, width, height, angle);
            break;
        }
        return true;
    }
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            qelColor color;
            turned.getColor(x, y, color);
            uint32 outX = 0;
            uint32 outY = 0;
            turnedPoint(width, height, angle, x, y, outX, outY);
            image.setColor(outX, outY, color);
        }
    }
    return true;
}

bool qelImageManager::flip(FlipDirection direction, qelImage& image)
{
    if (direction != FlipDirection::Horizontal && direction != FlipDirection::Vertical)
    {
        return false;
    }
    const uint32 width = image.getWidth();
    const uint32 height = image.getHeight();
    qelNativeImage* native = wholeNative(image);
    if (native != nullptr)
    {
        const size_t bytesPerPixel = bytesPerPixelOf(*native);
        const size_t rowSize = width * bytesPerPixel;
        uint8* bytes = native->getImageBuffer().getBuffer();
        if (direction == FlipDirection::Vertical)
        {
            for (uint32 y = 0; y < height / 2; ++y)
            {
                uint8* top = bytes + y * rowSize;
                std::swap_ranges(top, top + rowSize, bytes + (height - 1 - y) * rowSize);
            }
            return true;
        }
        switch (bytesPerPixel)
        {
        case 1:
            mirrorRows<1>(bytes, width, height);
            break;
        case 2:
            mirrorRows<2>(bytes, width, height);
            break;
        case 3:
            mirrorRows<3>(bytes, width, height);
            break;
        default:
            mirrorRows<4>(bytes, width, height);
            break;
        }
        return true;
    }
    if (direction == FlipDirection::Vertical)
    {
        for (uint32 y = 0; y < height / 2; ++y)
        {
            for (uint32 x = 0; x < width; ++x)
            {
                swapPixels(image, x, y, x, height - 1 - y);
            }
        }
        return true;
    }
    for (uint32 x = 0; x < width / 2; ++x)
    {
        for (uint32 y = 0; y < height; ++y)
        {
            swapPixels(image, x, y, width - 1 - x, y);
        }
    }
    return true;
}

bool qelImageManager::subImage(const qelImage& source, uint32 x, uint32 y, uint32 width, uint32 height,
                               qelImage& target)
{
    const uint32 sourceWidth = source.getWidth();
    const uint32 sourceHeight = source.getHeight();
    if (x >= sourceWidth || y >= sourceHeight)
    {
        return false;
    }
    const uint32 effectiveWidth = std::min(width, sourceWidth - x);
    const uint32 effectiveHeight = std::min(height, sourceHeight - y);
    if (effectiveWidth == 0 || effectiveHeight == 0)
    {
        return false;
    }
    if (!target.create(source.getMode(), source.getBitsPerPixel(), effectiveWidth, effectiveHeight))
    {
        return false;
    }
    if (target.getWidth() != effectiveWidth || target.getHeight() != effectiveHeight)
    {
        return false;
    }
    // The source is read as it stands now: it may be the target itself.
    const qelNativeImage* nativeSource = wholeNative(source);
    qelNativeImage* nativeTarget = wholeNative(target);
    if (nativeSource != nullptr && nativeTarget != nullptr && nativeSource != nativeTarget &&
        nativeSource->getWidth() == sourceWidth && nativeSource->getHeight() == sourceHeight &&
        bytesPerPixelOf(*nativeSource) == bytesPerPixelOf(*nativeTarget))
    {
        const size_t bytesPerPixel = bytesPerPixelOf(*nativeSource);
        const size_t rowSize = effectiveWidth * bytesPerPixel;
        const uint8* in = nativeSource->getImageBuffer().getBuffer();
        uint8* out = nativeTarget->getImageBuffer().getBuffer();
        for (uint32 i = 0; i < effectiveHeight; ++i)
        {
            std::memcpy(out + i * rowSize, in + ((static_cast<size_t>(y) + i) * sourceWidth + x) * bytesPerPixel,
                        rowSize);
        }
        return true;
    }
    for (uint32 i = 0; i < effectiveHeight; ++i)
    {
        for (uint32 j = 0; j < effectiveWidth; ++j)
        {
            qelColor color;
            source.getColor(x + j, y + i, color);
            target.setColor(j, i, color);
        }
    }
    return true;
}

bool qelImageManager::pasteImage(const qelImage& source, uint32 x, uint32 y, qelImage& target)
{
    const qelNativeImage* nativeSource = wholeNative(source);
    qelNativeImage* nativeTarget = wholeNative(target);
    if (nativeSource != nullptr && nativeTarget != nullptr &&
        bytesPerPixelOf(*nativeSource) == bytesPerPixelOf(*nativeTarget))
    {
        const size_t bytesPerPixel = bytesPerPixelOf(*nativeSource);
        const uint32 sourceWidth = source.getWidth();
        const uint32 targetWidth = target.getWidth();
        const uint8* in = nativeSource->getImageBuffer().getBuffer();
        uint8* out = nativeTarget->getImageBuffer().getBuffer();
        for (uint32 i = 0; i < source.getHeight(); ++i)
        {
            const uint32 targetY = y + i;
            if (targetY >= target.getHeight())
            {
                continue;
            }
            for (uint32 j = 0; j < sourceWidth; ++j)
            {
                const uint32 targetX = x + j;
                if (targetX < targetWidth)
                {
                    // memmove: the source may be the target itself.
                    std::memmove(out + (static_cast<size_t>(targetY) * targetWidth + targetX) * bytesPerPixel,
                                 in + (static_cast<size_t>(i) * sourceWidth + j) * bytesPerPixel, bytesPerPixel);
                }
            }
        }
        return true;
    }
    for (uint32 i = 0; i < source.getHeight(); ++i)
    {
        for (uint32 j = 0; j < source.getWidth(); ++j)
        {
            const uint32 targetX = x + j;
            const uint32 targetY = y + i;
            if (targetX < target.getWidth() && targetY < target.getHeight())
            {
                qelColor color;
                source.getColor(j, i, color);
                target.setColor(targetX, targetY, color);
            }
        }
    }
    return true;
}

bool qelImageManager::randomize(qelImage& image)
{
    if (image.getWidth() == 0 || image.getHeight() == 0)
    {
        return false;
    }
    for (uint32 y = 0; y < image.getHeight(); ++y)
    {
        for (uint32 x = 0; x < image.getWidth(); ++x)
        {
            image.setColor(x, y, qelColor::randomColor());
        }
    }
    return true;
}
} // namespace imaging
} // namespace QELLIB
