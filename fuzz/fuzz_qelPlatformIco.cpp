// Runs any bytes through the layer's .ico reader at 32 x 32 and 16 x 16. An icon it gives must
// have the size asked for (a monochrome one a mask of twice the rows and no colour bitmap); it is
// drawn, mask then image, into a small bitmap of a memory DC at an offset that clips it, measured
// through getIconInfo and getObject, and destroyed. After each input no icon, bitmap or DC is left.

#include "qelPlatformGdi.h"
#include "internal/qelFuzzImage.h"

#include <cstddef>
#include <cstdint>

using namespace QELLIB;
using namespace QELLIB::platform;
using qelfuzz::check;

namespace
{
constexpr sint32 TARGET_SIDE = 24;

void checkBitmap(Handle bitmap, sint32 width, sint32 height, uint16 bitsPerPixel)
{
    gdi::Bitmap record{};
    check(gdi::getObject(bitmap, sizeof(record), &record) == sint32(sizeof(record)));
    check(record.bmWidth == width && record.bmHeight == height && record.bmBitsPixel == bitsPerPixel);
}

void drawAndMeasure(Handle icon, sint32 side)
{
    const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
    check(dc != NULL_HANDLE);
    const Handle target = gdi::createCompatibleBitmap(dc, TARGET_SIDE, TARGET_SIDE);
    check(target != NULL_HANDLE);
    const Handle stock = gdi::selectObject(dc, target);
    check(stock != NULL_HANDLE);
    // Drawing has tests of its own; its result is not what this target checks.
    gdi::drawIconEx(dc, -3, 5, icon, 0, 0, 0, NULL_HANDLE, gdi::DI_MASK);
    gdi::drawIconEx(dc, -3, 5, icon, 0, 0, 0, NULL_HANDLE, gdi::DI_IMAGE);

    gdi::IconInfo info{};
    check(gdi::getIconInfo(icon, info));
    check(info.fIcon && info.hbmMask != NULL_HANDLE);
    if (info.hbmColor == NULL_HANDLE)
    {
        checkBitmap(info.hbmMask, side, side * 2, 1);
    }
    else
    {
        checkBitmap(info.hbmMask, side, side, 1);
        checkBitmap(info.hbmColor, side, side, 32);
        check(gdi::deleteObject(info.hbmColor));
    }
    check(gdi::deleteObject(info.hbmMask));

    check(gdi::selectObject(dc, stock) == target);
    check(gdi::deleteObject(target));
    check(gdi::deleteDC(dc));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // libFuzzer hands over a copy of exactly size bytes, so a read past the end is caught.
    for (const sint32 side : {32, 16})
    {
        const Handle icon = gdi::createIconFromIco(data, size, side, side);
        if (icon != NULL_HANDLE)
        {
            drawAndMeasure(icon, side);
            check(gdi::destroyIcon(icon));
        }
    }
    check(gdi::liveObjectCount(gdi::ObjectKind::Icon) == 0);
    check(gdi::liveObjectCount(gdi::ObjectKind::Bitmap) == 0);
    check(gdi::liveObjectCount(gdi::ObjectKind::DeviceContext) == 0);
    return 0;
}
