/*
 * Stores an image as one byte plane per channel, each indexed x + y * width, and converts between
 * a pixel's plane bytes and a colour through the component order. create maps a mode and depth to
 * an order and hands over to createRaw, which builds the planes labelled by labelsOf. load and
 * save stream headerless files in row chunks and map file rows to image rows through the
 * orientation. They pass every pixel through setColor or getColor, so the image must already be
 * created with the file's order and size.
 */
#include "qelRawImage.h"

#include "qelColor.h"
#include "qelPlatformFs.h"
#include "internal/qelGrayLevel.h"

#include <algorithm>
#include <memory>
#include <new>

namespace QELLIB
{
namespace imaging
{
// Pairs with the QEL_ENUM_CLASS declaration in qelRawImage.h, using the same row list.
QEL_ENUM_CLASS_IMPL(qelRawImage::ChannelId, QEL_RAW_IMAGE_CHANNEL_ID_ROWS)

namespace
{
using StdFile = platform::fs::StdFile;

// Pixels moved per file call; the file is visited pixel by pixel, through a buffer of this many.
const uint32 kChunkPixels = 4096;

// The plane labels of an order, in plane order; count receives how many.
void labelsOf(ComponentOrder order, qelRawImage::ChannelId labels[4], uint8& count)
{
    using Id = qelRawImage::ChannelId;
    // Alpha is appended after the switch so that the four-channel orders reuse their three-channel
    // cases. An unknown order leaves count 0, which createRaw treats as no planes.
    count = 0;
    switch (order)
    {
    case ComponentOrder::Grayscale:
        labels[count++] = Id::Grayscale;
        break;
    case ComponentOrder::Rgb:
    case ComponentOrder::Rgba:
        labels[count++] = Id::Red;
        labels[count++] = Id::Green;
        labels[count++] = Id::Blue;
        break;
    case ComponentOrder::Bgr:
    case ComponentOrder::Bgra:
        labels[count++] = Id::Blue;
        labels[count++] = Id::Green;
        labels[count++] = Id::Red;
        break;
    default:
        break;
    }
    if (order == ComponentOrder::Rgba || order == ComponentOrder::Bgra)
    {
        labels[count++] = Id::Alpha;
    }
}

// The colour of one pixel's file bytes in the order.
void colorOfBytes(ComponentOrder order, const uint8* bytes, qelColor& color)
{
    // The bytes arrive in plane order, so Bgr and Bgra take red from the third byte. Orders
    // without alpha read back opaque, and an unknown order leaves the colour as it was.
    switch (order)
    {
    case ComponentOrder::Grayscale:
        color.setGrayscale(bytes[0]);
        break;
    case ComponentOrder::Rgb:
        color.setComponents(bytes[0], bytes[1], bytes[2], 255);
        break;
    case ComponentOrder::Bgr:
        color.setComponents(bytes[2], bytes[1], bytes[0], 255);
        break;
    case ComponentOrder::Rgba:
        color.setComponents(bytes[0], bytes[1], bytes[2], bytes[3]);
        break;
    case ComponentOrder::Bgra:
        color.setComponents(bytes[2], bytes[1], bytes[0], bytes[3]);
        break;
    default:
        break;
    }
}

// One pixel's file bytes of a colour in the order.
void bytesOfColor(ComponentOrder order, const qelColor& color, uint8* bytes)
{
    // Writes as many bytes as the order has channels: one, or three, or four with alpha last. An
    // unknown order writes none.
    switch (order)
    {
    case ComponentOrder::Grayscale:
        bytes[0] = internal::grayLevelOf(color);
        break;
    case ComponentOrder::Rgb:
    case ComponentOrder::Rgba:
        bytes[0] = color.getRed();
        bytes[1] = color.getGreen();
        bytes[2] = color.getBlue();
        break;
    case ComponentOrder::Bgr:
    case ComponentOrder::Bgra:
        bytes[0] = color.getBlue();
        bytes[1] = color.getGreen();
        bytes[2] = color.getRed();
        break;
    default:
        break;
    }
    if (order == ComponentOrder::Rgba || order == ComponentOrder::Bgra)
    {
        bytes[3] = color.getAlpha();
    }
}

// A Grayscale label gives 0 here; clear fills a Grayscale image's plane with the gray level before
// it would reach this.
unsigned char componentOf(qelRawImage::ChannelId channel, const qelColor& color)
{
    switch (channel)
    {
    case qelRawImage::ChannelId::Red:
        return color.getRed();
    case qelRawImage::ChannelId::Green:
        return color.getGreen();
    case qelRawImage::ChannelId::Blue:
        return color.getBlue();
    case qelRawImage::ChannelId::Alpha:
        return color.getAlpha();
    default:
        return 0;
    }
}

// The image row that file row r holds.
uint32 imageRow(FileOrientation orientation, uint32 height, uint32 r)
{
    // Example: bottom_to_top with height 5 maps file row 0 to image row 4 and row 4 to row 0. Rows
    // are visited only when the height is at least 1, so this cannot wrap.
    return orientation == FileOrientation::bottom_to_top ? height - 1 - r : r;
}
} // namespace

qelRawImage::qelRawImage()
    : mPlanes(nullptr), mNumChannels(0), mPixelCount(0), mWidth(0), mHeight(0), mOrder(ComponentOrder::Rgb),
      mOrientation(FileOrientation::top_to_bottom)
{
}

// Starting from the empty state gives the assignment's unload valid fields to release.
qelRawImage::qelRawImage(const qelRawImage& other) : qelRawImage()
{
    *this = other;
}

qelRawImage::~qelRawImage()
{
    unload();
}

qelRawImage& qelRawImage::operator=(const qelRawImage& other)
{
    // Unloading first would lose the very planes to copy.
    if (this == &other)
    {
        return *this;
    }
    qelImage::operator=(other);
    // The new planes are built before anything is released, so a failure part way can be detected
    // and the partial copy deleted.
    ChannelPlane* planes = nullptr;
    if (other.mPlanes != nullptr && other.mNumChannels != 0)
    {
        planes = new (std::nothrow) ChannelPlane[other.mNumChannels];
        bool copied = planes != nullptr;
        for (uint8 i = 0; copied && i < other.mNumChannels; ++i)
        {
            planes[i].matrix = other.mPlanes[i].matrix;
            planes[i].channel = other.mPlanes[i].channel;
            // A plane whose size differs after the copy counts as a failed copy.
            copied = planes[i].matrix.getSize() == other.mPlanes[i].matrix.getSize();
        }
        if (!copied)
        {
            delete[] planes;
            unload();
            return *this;
        }
    }
    // Only now is the old content released. When other is empty, planes stays null and the channel
    // count becomes 0.
    unload();
    mPlanes = planes;
    mNumChannels = planes != nullptr ? other.mNumChannels : 0;
    mPixelCount = other.mPixelCount;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mOrder = other.mOrder;
    mOrientation = other.mOrientation;
    return *this;
}

uint32 qelRawImage::getWidth() const
{
    return mWidth;
}

uint32 qelRawImage::getHeight() const
{
    return mHeight;
}

qelImage::Mode qelRawImage::getMode() const
{
    return componentOrderToMode(mOrder);
}

unsigned char qelRawImage::getBitsPerPixel() const
{
    return componentOrderToBPP(mOrder);
}

bool qelRawImage::create(Mode mode, unsigned char bitsPerPixel, uint32 width, uint32 height)
{
    ComponentOrder order;
    if (!modeBPPToComponentOrder(mode, bitsPerPixel, order))
    {
        return false;
    }
    createRaw(FileOrientation::top_to_bottom, order, width, height);
    return true;
}

bool qelRawImage::pixelIndex(uint32 x, uint32 y, uint32& index) const
{
    if (x >= mWidth || y >= mHeight || mPlanes == nullptr)
    {
        return false;
    }
    // Below width * height, which createRaw made fit 32 bits.
    index = x + y * mWidth;
    return index < mPixelCount;
}

void qelRawImage::getColor(uint32 x, uint32 y, qelColor& color) const
{
    uint32 i = 0;
    if (!pixelIndex(x, y, i))
    {
        return;
    }
    uint8 bytes[4] = {0, 0, 0, 0};
    // One byte from each plane, in plane order, forms the pixel's bytes for colorOfBytes.
    for (uint8 k = 0; k < mNumChannels; ++k)
    {
        bytes[k] = mPlanes[k].matrix[i];
    }
    colorOfBytes(mOrder, bytes, color);
}

void qelRawImage::setColor(uint32 x, uint32 y, const qelColor& color)
{
    uint32 i = 0;
    if (!pixelIndex(x, y, i))
    {
        return;
    }
    uint8 bytes[4] = {0, 0, 0, 0};
    bytesOfColor(mOrder, color, bytes);
    for (uint8 k = 0; k < mNumChannels; ++k)
    {
        mPlanes[k].matrix[i] = bytes[k];
    }
}

void qelRawImage::clear(const qelColor& color)
{
    if (mPlanes == nullptr)
    {
        return;
    }
    // A Grayscale plane takes the colour's gray level. Colour orders take each plane's own
    // component by its label, so Bgr and Rgb fill alike.
    if (mOrder == ComponentOrder::Grayscale)
    {
        mPlanes[0].matrix.fill(internal::grayLevelOf(color));
        return;
    }
    for (uint8 k = 0; k < mNumChannels; ++k)
    {
        mPlanes[k].matrix.fill(componentOf(mPlanes[k].channel, color));
    }
}

ComponentOrder qelRawImage::getComponentOrder() const
{
    return mOrder;
}

FileOrientation qelRawImage::getFileOrientation() const
{
    return mOrientation;
}

void qelRawImage::createRaw(FileOrientation orientation, ComponentOrder order, uint32 width, uint32 height)
{
    // Clearing first means every early return below leaves the empty state.
    unload();
    ChannelId labels[4];
    uint8 count = 0;
    labelsOf(order, labels, count);
    mOrientation = orientation;
    mOrder = order;
    // For every order this equals the label count from labelsOf, so the loops over mNumChannels
    // stay within the planes.
    mNumChannels = getNumChannels(order);
    mWidth = width;
    mHeight = height;
    // Wraps only where the planes refuse the size, and the image is then unloaded.
    mPixelCount = width * height;
    mPlanes = count == 0 ? nullptr : new (std::nothrow) ChannelPlane[count];
    if (mPlanes == nullptr)
    {
        unload();
        return;
    }
    for (uint8 k = 0; k < count; ++k)
    {
        mPlanes[k].channel = labels[k];
        // A plane that reports size 0, a zero width or height included, counts as a failure, so a
        // created image holds at least one pixel.
        if (!mPlanes[k].matrix.setSize(width, height) || mPlanes[k].matrix.getSize() == 0)
        {
            unload();
            return;
        }
    }
}

void qelRawImage::load(const char* path)
{
    // The expected size comes from the image as it stands, so the caller must create it with the
    // file's order and size first. An empty image expects 0 bytes and is emptied again.
    const uint64 expected = static_cast<uint64>(mWidth) * mHeight * mNumChannels;
    std::unique_ptr<StdFile> file = StdFile::open(path, "rb");
    uint64 size = 0;
    if (file != nullptr && file->seek(0, StdFile::SeekOrigin::End))
    {
        const sint64 end = file->tell();
        size = end > 0 ? static_cast<uint64>(end) : 0;
    }
    // A missing file leaves size at 0 and stops here, before file is used.
    if (size == 0 || size != expected || !file->seek(0, StdFile::SeekOrigin::Begin))
    {
        unload();
        return;
    }
    const uint32 channels = mNumChannels;
    // A chunk never holds more than one row, so every read stays within the current row. Example:
    // width 10000 with 3 channels reads 4096, 4096 and 1808 pixels per row, 12288 bytes at most.
    const uint32 chunkPixels = std::min(kChunkPixels, mWidth);
    std::unique_ptr<uint8[]> chunk(new (std::nothrow) uint8[chunkPixels * channels]);
    if (!chunk)
    {
        // Without a buffer nothing is read, and the image keeps its planes as they were.
        return;
    }
    qelColor color;
    for (uint32 r = 0; r < mHeight; ++r)
    {
        const uint32 y = imageRow(mOrientation, mHeight, r);
        for (uint32 x = 0; x < mWidth;)
        {
            const uint32 want = std::min(chunkPixels, mWidth - x);
            const size_t bytes = static_cast<size_t>(want) * channels;
            const size_t got = file->read(chunk.get(), bytes);
            // Only whole pixels that were read are stored; a short read ends the file.
            const uint32 whole = static_cast<uint32>(got / channels);
            for (uint32 p = 0; p < whole; ++p)
            {
                colorOfBytes(mOrder, chunk.get() + p * channels, color);
                // Going through a colour means a Grayscale file byte is stored as that colour's
                // gray level, not copied straight into the plane.
                setColor(x + p, y, color);
            }
            if (got != bytes)
            {
                return;
            }
            x += want;
        }
    }
}

void qelRawImage::save(const char* path)
{
    std::unique_ptr<StdFile> file = StdFile::open(path, "wb");
    if (file == nullptr)
    {
        return;
    }
    const uint32 channels = mNumChannels;
    // The chunk size works as in load. A width or a channel count of 0 gives no buffer, and the
    // opened file is closed with nothing written.
    const uint32 chunkPixels = std::min(kChunkPixels, mWidth);
    std::unique_ptr<uint8[]> chunk(
        channels == 0 || chunkPixels == 0 ? nullptr : new (std::nothrow) uint8[chunkPixels * channels]);
    if (!chunk)
    {
        file->close();
        return;
    }
    qelColor color;
    for (uint32 r = 0; r < mHeight; ++r)
    {
        const uint32 y = imageRow(mOrientation, mHeight, r);
        for (uint32 x = 0; x < mWidth;)
        {
            const uint32 count = std::min(chunkPixels, mWidth - x);
            for (uint32 p = 0; p < count; ++p)
            {
                // Each pixel is read back as a colour and re-encoded in the image's order, so the
                // bytes written are what getColor reports.
                getColor(x + p, y, color);
                bytesOfColor(mOrder, color, chunk.get() + p * channels);
            }
            const size_t bytes = static_cast<size_t>(count) * channels;
            // A short write closes the file and stops; the chunks written before it stay in the
            // file.
            if (file->write(chunk.get(), bytes) != bytes)
            {
                file->close();
                return;
            }
            x += count;
        }
    }
    file->close();
}

bool qelRawImage::sameHeader(const qelRawImage& other) const
{
    return mNumChannels == other.mNumChannels && mPixelCount == other.mPixelCount && mWidth == other.mWidth &&
           mHeight == other.mHeight && mOrder.getValue() == other.mOrder.getValue() &&
           mOrientation.getValue() == other.mOrientation.getValue();
}

bool qelRawImage::operator==(const qelRawImage& other) const
{
    if (!sameHeader(other))
    {
        return false;
    }
    for (uint8 k = 0; k < mNumChannels; ++k)
    {
        // With equal headers and channels, both sides normally have planes. If either lacks them,
        // the images count as equal only when both do.
        if (mPlanes == nullptr || other.mPlanes == nullptr)
        {
            return mPlanes == other.mPlanes;
        }
        if (!(mPlanes[k].matrix == other.mPlanes[k].matrix))
        {
            return false;
        }
    }
    return true;
}

bool qelRawImage::operator!=(const qelRawImage& other) const
{
    if (!sameHeader(other))
    {
        return true;
    }
    for (uint8 k = 0; k < mNumChannels; ++k)
    {
        if (mPlanes == nullptr || other.mPlanes == nullptr)
        {
            return mPlanes != other.mPlanes;
        }
        if (mPlanes[k].matrix != other.mPlanes[k].matrix)
        {
            return true;
        }
    }
    return false;
}

uint8 qelRawImage::getNumChannels(ComponentOrder order) const
{
    switch (order)
    {
    case ComponentOrder::Grayscale:
        return 1;
    case ComponentOrder::Rgb:
    case ComponentOrder::Bgr:
        return 3;
    case ComponentOrder::Rgba:
    case ComponentOrder::Bgra:
        return 4;
    default:
        return 0;
    }
}

bool qelRawImage::modeBPPToComponentOrder(Mode mode, unsigned char bitsPerPixel, ComponentOrder& order) const
{
    if (mode == Mode::Grayscale)
    {
        order = ComponentOrder::Grayscale;
        return true;
    }
    if (mode != Mode::Rgb)
    {
        return false;
    }
    switch (bitsPerPixel)
    {
    case 8:
        // Rgb at 8 bits also becomes Grayscale, so such an image reports mode Grayscale
        // afterwards.
        order = ComponentOrder::Grayscale;
        return true;
    case 24:
        order = ComponentOrder::Rgb;
        return true;
    case 32:
        order = ComponentOrder::Rgba;
        return true;
    // Other depths, and every mode besides Grayscale and Rgb, have no order.
    default:
        return false;
    }
}

unsigned char qelRawImage::componentOrderToBPP(ComponentOrder order) const
{
    // Example: Rgba's 4 channels give 32 bits, and an unknown order gives 0.
    return static_cast<unsigned char>(getNumChannels(order) * 8);
}

qelImage::Mode qelRawImage::componentOrderToMode(ComponentOrder order) const
{
    return order == ComponentOrder::Grayscale ? Mode::Grayscale : Mode::Rgb;
}

void qelRawImage::unload()
{
    if (mPlanes != nullptr)
    {
        for (uint8 k = 0; k < mNumChannels; ++k)
        {
            mPlanes[k].matrix.clear();
        }
        delete[] mPlanes;
    }
    mPlanes = nullptr;
    mOrientation = FileOrientation::top_to_bottom;
    mNumChannels = 0;
    mPixelCount = 0;
    mWidth = 0;
    mHeight = 0;
    mOrder = ComponentOrder::Rgb;
}
} // namespace imaging
} // namespace QELLIB
