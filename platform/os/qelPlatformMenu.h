#pragma once
// Menus: what a menu builder needs of the Win32 menu service (CreateMenu, CreatePopupMenu,
// DestroyMenu, GetMenuItemCount, InsertMenuA, InsertMenuItemA, GetMenuItemInfoA,
// SetMenuItemInfoA), as an in-process stand-in. Menus are built and read back; nothing shows them.
// Menus are handles of the process-wide table (qelPlatform.h).
//
// Decisions:
// - A menu is a list of items addressed by position. Inserting at or past the end appends;
//   reading or setting an item past the end fails (ENOENT). Items are addressed by position only:
//   by command identifier (byPosition false, or InsertMenuA without MF_BYPOSITION) fails (EINVAL).
// - An item has a type (string or separator), a state (disabled, checked), a command id, a submenu,
//   a text, a bitmap and the application's data word. A string item with a bitmap stays a string
//   item: the bitmap shows beside its text (MIIM_BITMAP), never instead of it.
// - A record of MenuItemInfo must carry cbSize 80, the size of MENUITEMINFOA on 64-bit Windows
//   (EINVAL otherwise). It moves only the fields its fMask names; unknown mask bits, MIIM_CHECKMARKS
//   and MIIM_TYPE together with MIIM_FTYPE, MIIM_STRING or MIIM_BITMAP fail (EINVAL), as do types
//   other than MFT_STRING and MFT_SEPARATOR and states other than MFS_DISABLED and MFS_CHECKED.
// - Text queries (MIIM_STRING, or MIIM_TYPE on a string item): with dwTypeData null or cch 0, cch
//   becomes the text's length and nothing is written; otherwise at most cch - 1 bytes and a NUL are
//   copied and cch becomes the number of bytes copied. A separator's text reads as empty.
// - Setting MIIM_STRING changes the text only (a separator stays a separator); MIIM_TYPE sets the
//   type and, for MFT_STRING, the text (null: the empty text).
// - A submenu or bitmap given to an item must be a live menu or bitmap handle, or null (EBADF).
//   A menu may be the submenu of several items and menus may form cycles; destroyMenu destroys the
//   menu and every menu reachable from it once each, never the bitmaps, which stay their owners'.
// - One lock guards every menu; any thread may use any menu.
// - Errors: a null, stale or closed handle, or one of another kind, fails with EBADF.

#include "qelPlatform.h"

namespace QELLIB
{
namespace platform
{
namespace ui
{
// MENUITEMINFOA's size on 64-bit Windows, the value cbSize must hold.
constexpr uint32 MENUITEMINFO_SIZE = 80;

// fMask.
constexpr uint32 MIIM_STATE = 0x1;
constexpr uint32 MIIM_ID = 0x2;
constexpr uint32 MIIM_SUBMENU = 0x4;
constexpr uint32 MIIM_CHECKMARKS = 0x8;
constexpr uint32 MIIM_TYPE = 0x10;
constexpr uint32 MIIM_DATA = 0x20;
constexpr uint32 MIIM_STRING = 0x40;
constexpr uint32 MIIM_BITMAP = 0x80;
constexpr uint32 MIIM_FTYPE = 0x100;

// fType.
constexpr uint32 MFT_STRING = 0x0;
constexpr uint32 MFT_BITMAP = 0x4;
constexpr uint32 MFT_OWNERDRAW = 0x100;
constexpr uint32 MFT_RADIOCHECK = 0x200;
constexpr uint32 MFT_SEPARATOR = 0x800;
constexpr uint32 MFT_RIGHTJUSTIFY = 0x4000;

// fState.
constexpr uint32 MFS_ENABLED = 0x0;
constexpr uint32 MFS_GRAYED = 0x3;
constexpr uint32 MFS_DISABLED = 0x3;
constexpr uint32 MFS_CHECKED = 0x8;

// InsertMenuA flags.
constexpr uint32 MF_STRING = 0x0;
constexpr uint32 MF_GRAYED = 0x1;
constexpr uint32 MF_DISABLED = 0x2;
constexpr uint32 MF_CHECKED = 0x8;
constexpr uint32 MF_POPUP = 0x10;
constexpr uint32 MF_BYPOSITION = 0x400;
constexpr uint32 MF_SEPARATOR = 0x800;

// MENUITEMINFOA. Handles are the table's 32-bit ids; the size Windows gives the record is
// MENUITEMINFO_SIZE, whatever sizeof says here.
struct MenuItemInfo
{
    uint32 cbSize;
    uint32 fMask;
    uint32 fType;
    uint32 fState;
    uint32 wID;
    Handle hSubMenu;
    Handle hbmpChecked;
    Handle hbmpUnchecked;
    uint64 dwItemData;
    char* dwTypeData;
    uint32 cch;
    Handle hbmpItem;
};

// CreateMenu and CreatePopupMenu: a new, empty menu. NULL_HANDLE with the last error on failure.
QEL_API Handle createMenu();
QEL_API Handle createPopupMenu();
// DestroyMenu: the menu and every menu reachable from it through submenus. False (last error) for a
// handle that is not a live menu.
QEL_API bool destroyMenu(Handle menu);
// GetMenuItemCount: the number of items, or -1 with the last error.
QEL_API sint32 getMenuItemCount(Handle menu);

// InsertMenuA: flags must hold MF_BYPOSITION; MF_SEPARATOR makes a separator (text ignored),
// otherwise a string item with text (null: empty) and, with MF_POPUP, idNewItem as its submenu's
// handle, else as its command id (the low 32 bits). MF_GRAYED or MF_DISABLED disable it, MF_CHECKED
// checks it. False with the last error on failure.
QEL_API bool insertMenu(Handle menu, uint32 position, uint32 flags, uint64 idNewItem, const char* text);
// InsertMenuItemA: a new item made from the fields the record's mask names (a string item,
// enabled, unchecked, id 0, no submenu, text or bitmap otherwise). False with the last error.
QEL_API bool insertMenuItem(Handle menu, uint32 item, bool byPosition, const MenuItemInfo& info);
// GetMenuItemInfoA: fills the fields the mask names. False with the last error, info unchanged
// except cbSize and fMask, which are never written.
QEL_API bool getMenuItemInfo(Handle menu, uint32 item, bool byPosition, MenuItemInfo& info);
// SetMenuItemInfoA: changes the fields the mask names. False with the last error, item unchanged.
QEL_API bool setMenuItemInfo(Handle menu, uint32 item, bool byPosition, const MenuItemInfo& info);

// For tests: how many menus are alive.
QEL_API uint32 liveMenuCount();
} // namespace ui
} // namespace platform
} // namespace QELLIB
