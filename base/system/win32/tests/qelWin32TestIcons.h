#pragma once
// What the win32 tests share: counts of live graphics objects and menus to find leaks, and icons
// made from a picture, either directly through the platform or as the bytes of an .ico file.

#include "qelPlatform.h"
#include "qelPlatformGdi.h"
#include "qelPlatformMenu.h"
#include "qelTypes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qeltest
{
namespace gdi = QELLIB::platform::gdi;
using QELLIB::uint32;
using QELLIB::uint8;

// The live objects of every kind when it is made.
struct Win32Counts
{
    uint32 dcs = gdi::liveObjectCount(gdi::ObjectKind::DeviceContext);
    uint32 bitmaps = gdi::liveObjectCount(gdi::ObjectKind::Bitmap);
    uint32 icons = gdi::liveObjectCount(gdi::ObjectKind::Icon);
    uint32 menus = gdi::liveObjectCount(gdi::ObjectKind::Menu);
};

inline void expectCountsBackTo(const Win32Counts& start)
{
    EXPECT_EQ(start.dcs, gdi::liveObjectCount(gdi::ObjectKind::DeviceContext));
    EXPECT_EQ(start.bitmaps, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
    EXPECT_EQ(start.icons, gdi::liveObjectCount(gdi::ObjectKind::Icon));
    EXPECT_EQ(start.menus, gdi::liveObjectCount(gdi::ObjectKind::Menu));
}

// An icon's picture: colours 0xAARRGGBB top row first (empty for a monochrome icon) and one
// transparency flag per pixel (for a monochrome icon, 2 x height rows: the AND mask, then the image,
// where true is white).
struct IconPicture
{
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint32> colour;
    std::vector<bool> transparent;

    bool monochrome() const { return colour.empty(); }
    bool isTransparent(uint32 x, uint32 y) const { return transparent[y * width + x]; }
};

// Opaque colours, every pixel different, with the pixels of the left half transparent.
inline IconPicture leftHalfTransparent(uint32 width, uint32 height)
{
    IconPicture picture;
    picture.width = width;
    picture.height = height;
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            picture.colour.push_back(0xFF000000u | (((x * 7 + 1) & 0xFF) << 16) | (((y * 5 + 2) & 0xFF) << 8) |
                                     ((x * y + 3) & 0xFF));
            picture.transparent.push_back(x < width / 2);
        }
    }
    return picture;
}

// A monochrome picture: the left half transparent, the image white on even rows, black on odd ones.
inline IconPicture monochromeLeftHalfTransparent(uint32 width, uint32 height)
{
    IconPicture picture;
    picture.width = width;
    picture.height = height;
    for (uint32 y = 0; y < 2 * height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            picture.transparent.push_back(y < height ? x < width / 2 : y % 2 == 0);
        }
    }
    return picture;
}

// The flags as createIcon takes them: rows of (width + 7) / 8 bytes, top row first, high bit first.
inline std::vector<unsigned char> maskBytes(const IconPicture& picture)
{
    const uint32 rows = static_cast<uint32>(picture.transparent.size()) / picture.width;
    const uint32 rowBytes = (picture.width + 7) / 8;
    std::vector<unsigned char> bytes(rowBytes * rows, 0);
    for (uint32 y = 0; y < rows; ++y)
    {
        for (uint32 x = 0; x < picture.width; ++x)
        {
            if (picture.transparent[y * picture.width + x])
            {
                bytes[y * rowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        }
    }
    return bytes;
}

inline QELLIB::platform::Handle makeIcon(const IconPicture& picture)
{
    const std::vector<unsigned char> mask = maskBytes(picture);
    return gdi::createIcon(static_cast<QELLIB::sint32>(picture.width), static_cast<QELLIB::sint32>(picture.height),
                           picture.monochrome() ? nullptr : picture.colour.data(), mask.data());
}

inline void putLittleEndian(std::string& bytes, uint32 value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A one-entry .ico file holding the colour picture as a 32-bit BMP entry: transparent pixels have
// alpha 0 and their AND bit set, the others the picture's colour.
inline std::string icoFile(const IconPicture& picture)
{
    const uint32 maskRowBytes = (picture.width + 31) / 32 * 4;
    const uint32 imageBytes = 40 + picture.width * picture.height * 4 + maskRowBytes * picture.height;
    std::string bytes;
    putLittleEndian(bytes, 0, 2); // reserved
    putLittleEndian(bytes, 1, 2); // an icon
    putLittleEndian(bytes, 1, 2); // one entry
    putLittleEndian(bytes, picture.width & 0xFF, 1);
    putLittleEndian(bytes, picture.height & 0xFF, 1);
    putLittleEndian(bytes, 0, 1);  // no palette
    putLittleEndian(bytes, 0, 1);  // reserved
    putLittleEndian(bytes, 1, 2);  // planes
    putLittleEndian(bytes, 32, 2); // bits per pixel
    putLittleEndian(bytes, imageBytes, 4);
    putLittleEndian(bytes, 22, 4); // the image follows the directory
    // BITMAPINFOHEADER: the height counts the colour rows and the AND mask's.
    putLittleEndian(bytes, 40, 4);
    putLittleEndian(bytes, picture.width, 4);
    putLittleEndian(bytes, picture.height * 2, 4);
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, 32, 2);
    for (int field = 0; field < 6; ++field)
    {
        putLittleEndian(bytes, 0, 4);
    }
    for (uint32 row = 0; row < picture.height; ++row) // bottom row first
    {
        const uint32 y = picture.height - 1 - row;
        for (uint32 x = 0; x < picture.width; ++x)
        {
            putLittleEndian(bytes, picture.isTransparent(x, y) ? 0 : picture.colour[y * picture.width + x], 4);
        }
    }
    for (uint32 row = 0; row < picture.height; ++row)
    {
        const uint32 y = picture.height - 1 - row;
        std::string line(maskRowBytes, '\0');
        for (uint32 x = 0; x < picture.width; ++x)
        {
            if (picture.isTransparent(x, y))
            {
                line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
            }
        }
        bytes += line;
    }
    return bytes;
}

// A pixel of 32-bit bits (top row first, 4 bytes each) as blue, green, red, alpha.
struct Pixel
{
    uint8 blue;
    uint8 green;
    uint8 red;
    uint8 alpha;

    bool operator==(const Pixel& other) const
    {
        return blue == other.blue && green == other.green && red == other.red && alpha == other.alpha;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& pixel)
{
    return out << "(b " << int(pixel.blue) << ", g " << int(pixel.green) << ", r " << int(pixel.red) << ", a "
               << int(pixel.alpha) << ")";
}

// What a menu bitmap of width x height made from the picture holds at (x, y): the pixel of the
// picture there by nearest neighbour, opaque with alpha 255, or the background with alpha 0.
inline Pixel expectedMenuPixel(const IconPicture& picture, uint32 width, uint32 height, uint32 x, uint32 y,
                               QELLIB::RGBQUAD background)
{
    const uint32 sx = x * picture.width / width;
    const uint32 sy = y * picture.height / height;
    if (picture.isTransparent(sx, sy))
    {
        return Pixel{background.rgbBlue, background.rgbGreen, background.rgbRed, 0};
    }
    if (picture.monochrome())
    {
        const uint8 level = picture.isTransparent(sx, sy + picture.height) ? 255 : 0;
        return Pixel{level, level, level, 255};
    }
    const uint32 colour = picture.colour[sy * picture.width + sx];
    return Pixel{static_cast<uint8>(colour), static_cast<uint8>(colour >> 8), static_cast<uint8>(colour >> 16), 255};
}
} // namespace qeltest
