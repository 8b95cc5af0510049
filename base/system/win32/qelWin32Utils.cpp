#include "qelWin32Utils.h"

#include "qelMemoryBuffer.h"
#include "qelPlatform.h"
#include "qelPlatformGdi.h"
#include "qelPlatformMenu.h"
#include "qelPlatformUi.h"

#include "internal/qelWin32Handles.h"

#include <algorithm>
#include <cstring>

namespace QELLIB
{
namespace win32
{
namespace
{
namespace gdi = platform::gdi;
namespace ui = platform::ui;
using platform::Handle;
using platform::NULL_HANDLE;

// The largest bitmap made here, in bytes: its byte count must fit the platform's signed 32-bit counts.
constexpr uint64 MAX_BITMAP_BYTES = 0x7FFFFFFFu;

// A zeroed record of the size Windows expects, moving the fields of mask.
ui::MenuItemInfo itemRecord(uint32 mask)
{
    ui::MenuItemInfo info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = ui::MENUITEMINFO_SIZE;
    info.fMask = mask;
    return info;
}

void deleteIconBitmaps(const gdi::IconInfo& info)
{
    if (info.hbmMask != NULL_HANDLE)
    {
        gdi::deleteObject(info.hbmMask);
    }
    if (info.hbmColor != NULL_HANDLE)
    {
        gdi::deleteObject(info.hbmColor);
    }
}

// getIconInfo refuses exactly the null, unknown and destroyed icons; asked before anything is made,
// so such an icon leaves nothing behind.
bool isLiveIcon(Handle icon)
{
    gdi::IconInfo info{};
    if (!gdi::getIconInfo(icon, info))
    {
        return false;
    }
    deleteIconBitmaps(info);
    return true;
}

// Draws the icon's mask or image (flags) into the bitmap selected into dc, then copies the bytes out.
bool drawAndRead(Handle dc, Handle bitmap, Handle icon, sint32 width, sint32 height, uint32 flags,
                 qelMemoryBuffer& bytes)
{
    const sint32 count = static_cast<sint32>(bytes.getSize());
    return gdi::drawIconEx(dc, 0, 0, icon, width, height, 0, NULL_HANDLE, flags) &&
           gdi::getBitmapBits(bitmap, count, bytes.getBuffer()) == count;
}

// Opaque pixels keep their colour with alpha 255; transparent ones (white in the mask) become the
// background with alpha 0.
void applyMask(const qelMemoryBuffer& mask, qelMemoryBuffer& image, const RGBQUAD& background)
{
    const uint8* from = mask.getBuffer();
    uint8* to = image.getBuffer();
    for (uint32 i = 0; i + 4 <= image.getSize(); i += 4)
    {
        to[i + 3] = 255;
        if (from[i] == 255 && from[i + 1] == 255 && from[i + 2] == 255)
        {
            to[i] = background.rgbBlue;
            to[i + 1] = background.rgbGreen;
            to[i + 2] = background.rgbRed;
            to[i + 3] = 0;
        }
    }
}

// Fills the bitmap, selected into memory, with the icon over the background; false when a step fails.
bool paintIcon(Handle memory, Handle bitmap, Handle icon, sint32 width, sint32 height, const RGBQUAD& background,
               qelMemoryBuffer& mask, qelMemoryBuffer& image)
{
    if (!drawAndRead(memory, bitmap, icon, width, height, gdi::DI_MASK, mask) ||
        !drawAndRead(memory, bitmap, icon, width, height, gdi::DI_IMAGE, image))
    {
        return false;
    }
    applyMask(mask, image, background);
    return gdi::setBitmapBits(bitmap, image.getSize(), image.getBuffer()) == static_cast<sint32>(image.getSize());
}
} // namespace

bool qelWin32Utils::isStringMenu(HMENU menu, uint32 position)
{
    ui::MenuItemInfo info = itemRecord(ui::MIIM_TYPE);
    return ui::getMenuItemInfo(internal::toPlatformHandle(menu), position, true, info) && info.fType == 0;
}

bool qelWin32Utils::getMenuText(HMENU menu, uint32 position, qelString& text)
{
    if (!isStringMenu(menu, position))
    {
        return false;
    }
    const Handle id = internal::toPlatformHandle(menu);
    ui::MenuItemInfo info = itemRecord(ui::MIIM_TYPE);
    if (!ui::getMenuItemInfo(id, position, true, info) || info.cch == 0xFFFFFFFFu)
    {
        return false;
    }
    const uint32 length = info.cch;
    qelMemoryBuffer buffer;
    if (!buffer.allocate(length + 1))
    {
        return false;
    }
    char* bytes = reinterpret_cast<char*>(buffer.getBuffer());
    bytes[length] = '\0';
    info = itemRecord(ui::MIIM_TYPE);
    info.dwTypeData = bytes;
    info.cch = length + 1;
    if (!ui::getMenuItemInfo(id, position, true, info))
    {
        return false;
    }
    // The caption may have changed between the two calls: read no further than was copied.
    text = qelString::extractString(bytes, std::min(info.cch, length));
    return true;
}

bool qelWin32Utils::setMenuText(HMENU menu, uint32 position, const char* text)
{
    if (!isStringMenu(menu, position))
    {
        return false;
    }
    ui::MenuItemInfo info = itemRecord(ui::MIIM_STRING);
    // The record's field is not const, as on Windows; a set only reads it.
    info.dwTypeData = const_cast<char*>(text == nullptr ? "" : text);
    return ui::setMenuItemInfo(internal::toPlatformHandle(menu), position, true, info);
}

HBITMAP qelWin32Utils::createBitmapFromIcon(HICON icon, uint32 width, uint32 height, RGBQUAD background)
{
    // In 64 bits: the 32-bit product wraps, and the bitmap would be drawn past the buffers.
    const uint64 pixels = uint64(width) * height;
    if (pixels == 0 || pixels > MAX_BITMAP_BYTES / 4)
    {
        return nullptr;
    }
    const Handle iconId = internal::toPlatformHandle(icon);
    if (!isLiveIcon(iconId))
    {
        return nullptr;
    }
    const uint32 bytes = static_cast<uint32>(pixels * 4);
    qelMemoryBuffer mask;
    qelMemoryBuffer image;
    if (!mask.allocate(bytes) || !image.allocate(bytes))
    {
        return nullptr;
    }
    // Both fit: each is at most the pixel count, which is below 2^29.
    const sint32 w = static_cast<sint32>(width);
    const sint32 h = static_cast<sint32>(height);

    Handle result = NULL_HANDLE;
    const Handle desktop = gdi::getDesktopWindow();
    const Handle screen = gdi::getDC(desktop);
    if (screen == NULL_HANDLE)
    {
        return nullptr;
    }
    const Handle memory = gdi::createCompatibleDC(screen);
    if (memory != NULL_HANDLE)
    {
        const Handle bitmap = gdi::createBitmap(w, h, 1, 32, nullptr);
        if (bitmap != NULL_HANDLE)
        {
            const Handle previous = gdi::selectObject(memory, bitmap);
            if (previous != NULL_HANDLE)
            {
                const bool painted = paintIcon(memory, bitmap, iconId, w, h, background, mask, image);
                gdi::selectObject(memory, previous);
                if (painted)
                {
                    result = bitmap;
                }
            }
            if (result == NULL_HANDLE)
            {
                gdi::deleteObject(bitmap);
            }
        }
        gdi::deleteDC(memory);
    }
    gdi::releaseDC(desktop, screen);
    return internal::toWin32Handle<HBITMAP>(result);
}

HBITMAP qelWin32Utils::createMenuBitmap(HICON icon)
{
    const sint32 width = ui::getSystemMetrics(ui::SM_CXMENUCHECK);
    const sint32 height = ui::getSystemMetrics(ui::SM_CYMENUCHECK);
    if (width <= 0 || height <= 0)
    {
        return nullptr;
    }
    return createBitmapFromIcon(icon, static_cast<uint32>(width), static_cast<uint32>(height),
                                toRGBQUAD(ui::getSysColor(ui::COLOR_MENU)));
}

HBITMAP qelWin32Utils::createMenuBitmap(const qelIcon& icon)
{
    Handle large = NULL_HANDLE;
    Handle small = NULL_HANDLE;
    gdi::extractIconEx(icon.getFileContainer(), icon.getIndex(), &large, &small, 1);
    HBITMAP bitmap = nullptr;
    if (large != NULL_HANDLE)
    {
        bitmap = createMenuBitmap(internal::toWin32Handle<HICON>(large));
        gdi::destroyIcon(large);
    }
    if (small != NULL_HANDLE)
    {
        gdi::destroyIcon(small);
    }
    return bitmap;
}

SIZE qelWin32Utils::getIconSize(HICON icon)
{
    SIZE size{0, 0};
    gdi::IconInfo info{};
    if (!gdi::getIconInfo(internal::toPlatformHandle(icon), info))
    {
        return size;
    }
    gdi::Bitmap mask{};
    if (gdi::getObject(info.hbmMask, sizeof(mask), &mask) == sizeof(mask))
    {
        size.cx = mask.bmWidth;
        size.cy = mask.bmHeight;
    }
    deleteIconBitmaps(info);
    return size;
}

bool qelWin32Utils::setMenuIcon(HMENU menu, uint32 position, const qelIcon& icon)
{
    const HBITMAP bitmap = createMenuBitmap(icon);
    ui::MenuItemInfo info = itemRecord(ui::MIIM_BITMAP);
    info.hbmpItem = internal::toPlatformHandle(bitmap);
    if (ui::setMenuItemInfo(internal::toPlatformHandle(menu), position, true, info))
    {
        return true;
    }
    // No item holds it, so nobody else would ever delete it.
    if (bitmap != nullptr)
    {
        gdi::deleteObject(info.hbmpItem);
    }
    return false;
}

RGBQUAD qelWin32Utils::toRGBQUAD(const uint32& colour)
{
    RGBQUAD quad;
    quad.rgbBlue = static_cast<uint8>(colour >> 16);
    quad.rgbGreen = static_cast<uint8>(colour >> 8);
    quad.rgbRed = static_cast<uint8>(colour);
    quad.rgbReserved = 255;
    return quad;
}
} // namespace win32
} // namespace QELLIB
