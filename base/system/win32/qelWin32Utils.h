#pragma once
// What menus need of Win32: reading and changing the caption of a menu item, and turning an icon into
// a 32-bit bitmap with transparency that a menu item shows beside its caption. Holds nothing; every
// operation is static and safe from any thread.
//
// Items are addressed by position. Bitmaps made here are 32 bits per pixel, bytes blue, green, red,
// alpha; a returned bitmap belongs to the caller, or to the menu item it is handed to, and the library
// never deletes it there. Nothing throws: menu operations fail with false, bitmap operations with
// null.

#include "qelIcon.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace win32
{
class QEL_API qelWin32Utils
{
public:
    // True exactly when the item is a plain text item (type 0: no separator, bitmap, owner-drawn,
    // radio-check or right-justify flag); false for a position past the end or a bad menu.
    static bool isStringMenu(HMENU menu, uint32 position);
    // The caption of a plain text item. False, text unchanged, when the item is not one or cannot be
    // read.
    static bool getMenuText(HMENU menu, uint32 position, qelString& text);
    // Sets the caption of a plain text item (null: the empty caption); any other item is refused
    // untouched. Whether the caption was set.
    static bool setMenuText(HMENU menu, uint32 position, const char* text);

    // The icon drawn into a new width x height bitmap: an opaque pixel keeps the icon's colour with
    // alpha 255, a transparent one takes the background with alpha 0 (the icon's own alpha is not
    // kept). Null, with no device context, bitmap or buffer left behind, when the size is 0 or above
    // 2^31 - 1 bytes, the icon is null, unknown or destroyed, or the bitmap cannot be made.
    static HBITMAP createBitmapFromIcon(HICON icon, uint32 width, uint32 height, RGBQUAD background);
    // createBitmapFromIcon at the menu check mark's size over the menu's background colour.
    static HBITMAP createMenuBitmap(HICON icon);
    // The large icon of the file's icon at the given index, as createMenuBitmap(HICON); null when
    // the file has no such icon. Every icon extracted is destroyed before returning.
    static HBITMAP createMenuBitmap(const qelIcon& icon);
    // The size of the icon's mask bitmap: the icon's size, or twice its height for a monochrome icon
    // (whose mask holds two masks one above the other). 0 x 0 for a bad icon.
    static SIZE getIconSize(HICON icon);
    // Gives the item createMenuBitmap(icon) as its bitmap (no bitmap when none can be made, which
    // removes the item's bitmap). When the item cannot be set the new bitmap is deleted, so nothing
    // is orphaned. Whether the item was set.
    static bool setMenuIcon(HMENU menu, uint32 position, const qelIcon& icon);
    // A Win32 colour 0x00BBGGRR (red in the low byte) as an RGBQUAD with rgbReserved 255.
    static RGBQUAD toRGBQUAD(const uint32& colour);
};
} // namespace win32
} // namespace QELLIB
