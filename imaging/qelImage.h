#pragma once
// The abstract image: a rectangle of pixels read and written one colour at a time, so that every
// pixel operation works on any image kind. x is the column (0 at the left), y the row (0 at the top).
//
// No data: construction, copy and assignment do nothing.

#include "qelBaseEnum.h"
#include "qelTypes.h"

// The rows of qelImage::Mode: name and value.
#define QEL_IMAGE_MODE_ROWS(ROW) \
    ROW(Grayscale, 0) \
    ROW(Rgb, 1) \
    ROW(Indexed, 2)

namespace QELLIB
{
namespace imaging
{
class qelColor;

class QEL_API qelImage
{
public:
    // Colour model of an image.
    QEL_ENUM_CLASS(QEL_API, Mode, QEL_IMAGE_MODE_ROWS);

    qelImage();                      // holds no data
    qelImage(const qelImage& other); // nothing to copy
    virtual ~qelImage();
    qelImage& operator=(const qelImage& other); // nothing to assign

    // The width in pixels: the number of columns.
    virtual uint32 getWidth() const = 0;
    // The height in pixels: the number of rows.
    virtual uint32 getHeight() const = 0;
    // The colour model the pixels are stored in.
    virtual Mode getMode() const = 0;
    // Bits one pixel takes in the image's storage.
    virtual unsigned char getBitsPerPixel() const = 0;
    // Makes an image of the given mode, bits per pixel, width and height; false when it cannot.
    virtual bool create(Mode mode, unsigned char bitsPerPixel, uint32 width, uint32 height) = 0;
    // The colour of pixel (x, y); the colour stays unchanged for a pixel the image cannot give.
    virtual void getColor(uint32 x, uint32 y, qelColor& color) const = 0;
    // Stores the colour in pixel (x, y); nothing is written for a pixel outside the image.
    virtual void setColor(uint32 x, uint32 y, const qelColor& color) = 0;
    // Stores the colour in every pixel.
    virtual void clear(const qelColor& color) = 0;
};
} // namespace imaging
} // namespace QELLIB
