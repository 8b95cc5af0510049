#pragma once
// The planar image: one plane of bytes per colour channel, the byte of pixel (x, y) at index
// x + y * width of each plane, and raw pixel files (headerless, in the image's own component order
// and row order) loaded and saved pixel by pixel through colours.
//
// Planes by component order (another order has no planes, 0 bits per pixel and mode Rgb):
//   Grayscale  Grayscale             8 bits  mode Grayscale
//   Rgb        Red, Green, Blue      24      Rgb
//   Bgr        Blue, Green, Red      24      Rgb
//   Rgba       Red, Green, Blue, Alpha  32   Rgb
//   Bgra       Blue, Green, Red, Alpha  32   Rgb
// A Grayscale plane keeps an opaque gray's level and stores the gray level of any other colour.
//
// Empty (no planes, 0 x 0, order Rgb, top_to_bottom) after construction, after unload and after a
// failed createRaw; an empty image still reports the Rgb order's 24 bits. Copies are deep.

#include "ComponentOrder.h"
#include "FileOrientation.h"
#include "qelBaseEnum.h"
#include "qelImage.h"
#include "qelMatrixT.h"
#include "qelTypes.h"

#define QEL_RAW_IMAGE_CHANNEL_ID_ROWS(ROW) \
    ROW(Red, 0) \
    ROW(Green, 1) \
    ROW(Blue, 2) \
    ROW(Alpha, 3) \
    ROW(Grayscale, 4)

namespace QELLIB
{
namespace imaging
{
class QEL_API qelRawImage : public qelImage
{
public:
    // The component a plane holds.
    QEL_ENUM_CLASS(QEL_API, ChannelId, QEL_RAW_IMAGE_CHANNEL_ID_ROWS);

    // One plane: a byte per pixel and the component it holds.
    struct QEL_API ChannelPlane
    {
        qelMatrixT<unsigned char> matrix;
        ChannelId channel;
    };

    qelRawImage(); // empty
    // Deep; when a plane cannot be copied the copy is empty.
    qelRawImage(const qelRawImage& other);
    ~qelRawImage() override; // unloads
    // Deep; assigning an image to itself changes nothing; when a plane cannot be copied this image
    // is left empty.
    qelRawImage& operator=(const qelRawImage& other);

    uint32 getWidth() const override;
    uint32 getHeight() const override;
    Mode getMode() const override;                  // by the order, as in the table above
    unsigned char getBitsPerPixel() const override; // by the order, as in the table above
    // Grayscale mode, or Rgb with 8 bits, makes a Grayscale image, Rgb with 24 bits Rgb, with 32
    // Rgba; then createRaw(top_to_bottom, ...) and true, also when the planes could not be had (the
    // image is then empty). Any other mode or depth: false, the image unchanged.
    bool create(Mode mode, unsigned char bitsPerPixel, uint32 width, uint32 height) override;
    // Outside the image the colour stays unchanged. Colours without alpha read back opaque.
    void getColor(uint32 x, uint32 y, qelColor& color) const override;
    // Outside the image nothing is written.
    void setColor(uint32 x, uint32 y, const qelColor& color) override;
    // Each plane filled with its component of the colour (a Grayscale plane of a colour order: 0).
    void clear(const qelColor& color) override;

    virtual ComponentOrder getComponentOrder() const;
    virtual FileOrientation getFileOrientation() const;
    // Replaces the planes by zeroed ones of width x height for the order; the image is empty
    // afterwards when the order has no planes or they cannot be had (a zero size included).
    virtual void createRaw(FileOrientation orientation, ComponentOrder order, uint32 width, uint32 height);
    // Reads a raw file in the image's order and orientation. A file whose size is not exactly
    // width * height * channels bytes (a missing or unreadable one included) empties the image.
    // Reading stops at the first short read (a file that shrank meanwhile): the pixels past it keep
    // their bytes.
    virtual void load(const char* path);
    // Writes the image as a raw file in its order and orientation; nothing when the file cannot be
    // opened. Reports nothing.
    virtual void save(const char* path);

    // Same header (channels, pixel count, size, order, orientation) and equal planes, position by
    // position: two empty images are equal. Labels are not compared.
    bool operator==(const qelRawImage& other) const;
    bool operator!=(const qelRawImage& other) const;

private:
    // 1, 3 or 4 by the table; 0 for another order.
    uint8 getNumChannels(ComponentOrder order) const;
    // The order create makes for a mode and depth; false when there is none.
    bool modeBPPToComponentOrder(Mode mode, unsigned char bitsPerPixel, ComponentOrder& order) const;
    unsigned char componentOrderToBPP(ComponentOrder order) const;
    Mode componentOrderToMode(ComponentOrder order) const;
    // Releases the planes: no planes, 0 channels, 0 x 0, order Rgb, top_to_bottom.
    void unload();

    // Channels, pixel count, size, order and orientation all equal.
    bool sameHeader(const qelRawImage& other) const;
    // The index of pixel (x, y) in every plane; false outside the image or without planes.
    bool pixelIndex(uint32 x, uint32 y, uint32& index) const;

    ChannelPlane* mPlanes; // owned, one per channel; null when empty
    uint8 mNumChannels;
    uint32 mPixelCount; // width * height
    uint32 mWidth;
    uint32 mHeight;
    ComponentOrder mOrder;
    FileOrientation mOrientation;
};
} // namespace imaging
} // namespace QELLIB
