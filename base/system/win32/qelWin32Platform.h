#pragma once
// What applications reach of the library's Win32 stand-in: menus made and read back (on
// Linux a menu is built in the process and shown nowhere, so reading it is how one sees it), icons
// loaded from .ico files, and bitmaps measured, read and deleted. Every function is static and may
// be called from any thread; a null, stale or destroyed handle, or one of another kind, fails.

#include "qelMemoryBuffer.h"
#include "qelTypes.h"
#include "qelWin32MenuItem.h"

namespace QELLIB
{
namespace win32
{
class QEL_API qelWin32Platform
{
public:
    // A new, empty menu bar or popup menu; null on failure.
    static HMENU createMenu();
    static HMENU createPopupMenu();
    // The menu and every menu reachable from it through submenus; never the items' bitmaps, which
    // stay their owners'.
    static bool destroyMenu(HMENU menu);
    // The number of items, -1 for a bad menu.
    static sint32 getMenuItemCount(HMENU menu);
    // Reads the item at position into item. False, item unchanged, for a bad menu or a position past
    // the last item.
    static bool getMenuItem(HMENU menu, uint32 position, qelWin32MenuItem& item);

    // The icon of an .ico file (index 0; a file holds one), at the large size (32 x 32) or the small
    // one (16 x 16), made from the entry nearest that size; the caller destroys it. Null when the
    // file cannot be read or holds no usable icon. The path is a library path.
    static HICON loadIcon(const char* path, bool large = true);
    static bool destroyIcon(HICON icon);

    // The bitmap's width and height in pixels; 0 x 0 for a bad bitmap.
    static SIZE getBitmapSize(HBITMAP bitmap);
    // The bitmap's pixels, top row first, 4 bytes each: blue, green, red, alpha (a monochrome
    // bitmap reads as black or white with a fourth byte of 0). False leaves bits empty.
    static bool getBitmapBits(HBITMAP bitmap, qelMemoryBuffer& bits);
    // Fails for a bitmap still selected into a device context.
    static bool deleteBitmap(HBITMAP bitmap);
};
} // namespace win32
} // namespace QELLIB
