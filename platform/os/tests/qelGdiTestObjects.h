#pragma once
// What the graphics tests share (the layer's own and the image library's): counts of live graphics
// objects to find leaks, and icon contents in createIcon's layout.

#include "qelPlatformGdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace qeltest
{
namespace gdi = QELLIB::platform::gdi;

// The live objects of every kind when it is made.
struct GdiCounts
{
    QELLIB::uint32 dcs = gdi::liveObjectCount(gdi::ObjectKind::DeviceContext);
    QELLIB::uint32 bitmaps = gdi::liveObjectCount(gdi::ObjectKind::Bitmap);
    QELLIB::uint32 icons = gdi::liveObjectCount(gdi::ObjectKind::Icon);
};

inline void expectGdiCountsBackTo(const GdiCounts& start)
{
    EXPECT_EQ(start.dcs, gdi::liveObjectCount(gdi::ObjectKind::DeviceContext));
    EXPECT_EQ(start.bitmaps, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
    EXPECT_EQ(start.icons, gdi::liveObjectCount(gdi::ObjectKind::Icon));
}

// 0xAARRGGBB pixels, every one different, the alpha byte included.
inline std::vector<QELLIB::uint32> iconColourPixels(QELLIB::uint32 width, QELLIB::uint32 height)
{
    std::vector<QELLIB::uint32> pixels;
    for (QELLIB::uint32 i = 0; i < width * height; ++i)
    {
        pixels.push_back(0x80000000u + 0x01000000u * (i % 97) + 0x00010307u * (i + 1));
    }
    return pixels;
}

// A mask with both values on every row of two pixels or more, one flag per pixel (true: transparent).
inline std::vector<bool> iconMaskFlags(QELLIB::uint32 width, QELLIB::uint32 rows)
{
    std::vector<bool> flags;
    for (QELLIB::uint32 y = 0; y < rows; ++y)
    {
        for (QELLIB::uint32 x = 0; x < width; ++x)
        {
            flags.push_back((x * 7 + y * 3) % 5 < 2);
        }
    }
    return flags;
}

// The flags in createIcon's layout: rows of (width + 7) / 8 bytes, top row first, high bit first.
inline std::vector<unsigned char> iconMaskBytes(const std::vector<bool>& flags, QELLIB::uint32 width,
                                                QELLIB::uint32 rows)
{
    const QELLIB::uint32 rowBytes = (width + 7) / 8;
    std::vector<unsigned char> bytes(rowBytes * rows, 0);
    for (QELLIB::uint32 y = 0; y < rows; ++y)
    {
        for (QELLIB::uint32 x = 0; x < width; ++x)
        {
            if (flags[y * width + x])
            {
                bytes[y * rowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        }
    }
    return bytes;
}
} // namespace qeltest
