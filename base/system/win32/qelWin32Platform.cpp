/*
 * Static wrappers over the platform's menu, icon and GDI calls. Each one converts its handle to a
 * platform id with the internal helpers, calls the matching function and converts the result back.
 * getMenuItem reads everything except the caption in one query, then fetches the text through
 * qelWin32Utils. getBitmapBits sizes a buffer from the bitmap's description and fills it through
 * readRows.
 */
#include "qelWin32Platform.h"
#include "qelWin32Utils.h"

#include "qelPlatform.h"
#include "qelPlatformGdi.h"
#include "qelPlatformMenu.h"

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

ui::MenuItemInfo itemRecord(uint32 mask)
{
    ui::MenuItemInfo info;
    // The record is zeroed so that fields outside the mask hold nothing stray; cbSize and the mask
    // tell the call which fields to move.
    std::memset(&info, 0, sizeof(info));
    info.cbSize = ui::MENUITEMINFO_SIZE;
    info.fMask = mask;
    return info;
}

// The bitmap's description; false for a bad handle.
bool describeBitmap(Handle bitmap, gdi::Bitmap& description)
{
    // getObject returns the number of bytes it copied, so anything short of a whole description
    // counts as failure.
    return gdi::getObject(bitmap, sizeof(description), &description) == sizeof(description);
}

// Reads the bitmap's rows top-down at 32 bits into out, which holds exactly their bytes.
bool readRows(Handle bitmap, const gdi::Bitmap& description, uint8* out)
{
    const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
    if (dc == NULL_HANDLE)
    {
        return false;
    }
    gdi::BitmapInfo info{};
    info.bmiHeader.biSize = sizeof(gdi::BitmapInfoHeader);
    info.bmiHeader.biWidth = description.bmWidth;
    // A negative height asks for top-down rows, so the first bytes in out belong to the bitmap's
    // top row.
    info.bmiHeader.biHeight = -description.bmHeight;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits with BI_RGB each pixel takes 4 bytes and rows need no padding, which matches the
    // width*height*4 bytes the caller allocated.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = gdi::BI_RGB;
    const sint32 rows =
        gdi::getDIBits(dc, bitmap, 0, static_cast<uint32>(description.bmHeight), out, &info, gdi::DIB_RGB_COLORS);
    gdi::deleteDC(dc);
    // The DC is deleted on both outcomes; success means every row was copied.
    return rows == description.bmHeight;
}
} // namespace

HMENU qelWin32Platform::createMenu()
{
    return internal::toWin32Handle<HMENU>(ui::createMenu());
}

HMENU qelWin32Platform::createPopupMenu()
{
    return internal::toWin32Handle<HMENU>(ui::createPopupMenu());
}

bool qelWin32Platform::destroyMenu(HMENU menu)
{
    return ui::destroyMenu(internal::toPlatformHandle(menu));
}

sint32 qelWin32Platform::getMenuItemCount(HMENU menu)
{
    return ui::getMenuItemCount(internal::toPlatformHandle(menu));
}

bool qelWin32Platform::getMenuItem(HMENU menu, uint32 position, qelWin32MenuItem& item)
{
    ui::MenuItemInfo info =
        itemRecord(ui::MIIM_FTYPE | ui::MIIM_STATE | ui::MIIM_ID | ui::MIIM_SUBMENU | ui::MIIM_BITMAP);
    if (!ui::getMenuItemInfo(internal::toPlatformHandle(menu), position, true, info))
    {
        return false;
    }
    const bool separator = (info.fType & ui::MFT_SEPARATOR) != 0;
    // A separator shows no text.
    qelString text;
    // A separator skips the text query and keeps an empty text. A failed read returns before item
    // is written, so item stays unchanged.
    if (!separator && !qelWin32Utils::getMenuText(menu, position, text))
    {
        return false;
    }
    item.separator = separator;
    item.disabled = (info.fState & ui::MFS_DISABLED) != 0;
    item.checked = (info.fState & ui::MFS_CHECKED) != 0;
    item.id = info.wID;
    item.subMenu = internal::toWin32Handle<HMENU>(info.hSubMenu);
    item.text = text;
    item.bitmap = internal::toWin32Handle<HBITMAP>(info.hbmpItem);
    return true;
}

HICON qelWin32Platform::loadIcon(const char* path, bool large)
{
    if (path == nullptr)
    {
        return nullptr;
    }
    Handle icons[2] = {NULL_HANDLE, NULL_HANDLE}; // large, small
    gdi::extractIconEx(path, 0, &icons[0], &icons[1], 1);
    // kept selects 0 for the large slot or 1 for the small one. The other extracted icon is
    // destroyed here, so the caller owns only the returned one.
    const int kept = large ? 0 : 1;
    if (icons[1 - kept] != NULL_HANDLE)
    {
        gdi::destroyIcon(icons[1 - kept]);
    }
    return internal::toWin32Handle<HICON>(icons[kept]);
}

bool qelWin32Platform::destroyIcon(HICON icon)
{
    return gdi::destroyIcon(internal::toPlatformHandle(icon));
}

SIZE qelWin32Platform::getBitmapSize(HBITMAP bitmap)
{
    SIZE size{0, 0};
    gdi::Bitmap description{};
    if (describeBitmap(internal::toPlatformHandle(bitmap), description))
    {
        size.cx = description.bmWidth;
        size.cy = description.bmHeight;
    }
    return size;
}

bool qelWin32Platform::getBitmapBits(HBITMAP bitmap, qelMemoryBuffer& bits)
{
    const Handle id = internal::toPlatformHandle(bitmap);
    gdi::Bitmap description{};
    // Zero and negative dimensions are refused here, so the byte count below is always positive.
    if (!describeBitmap(id, description) || description.bmWidth <= 0 || description.bmHeight <= 0)
    {
        bits.clear();
        return false;
    }
    // At 32 bits a bitmap holds at most 2^31 bytes, which a buffer's size can count.
    const uint64 bytes = uint64(description.bmWidth) * uint64(description.bmHeight) * 4;
    if (bytes > 0xFFFFFFFFu || !bits.allocate(static_cast<uint32>(bytes)) ||
        !readRows(id, description, bits.getBuffer()))
    {
        bits.clear();
        return false;
    }
    return true;
}

bool qelWin32Platform::deleteBitmap(HBITMAP bitmap)
{
    return gdi::deleteObject(internal::toPlatformHandle(bitmap));
}
} // namespace win32
} // namespace QELLIB
