#include "qelPlatformMenu.h"

#include "qelPlatformGdi.h"
#include "internal/qelPlatformErrors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace ui
{
namespace
{
constexpr uint32 KNOWN_MASK = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_TYPE | MIIM_DATA |
                              MIIM_STRING | MIIM_BITMAP | MIIM_FTYPE;
constexpr uint32 KNOWN_STATE = MFS_DISABLED | MFS_CHECKED;
constexpr uint32 KNOWN_FLAGS = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_BYPOSITION | MF_SEPARATOR;
// getMenuItemCount and cch are 32-bit signed and unsigned: nothing may outgrow them.
constexpr size_t MAX_ITEMS = 0x7FFFFFFF;
constexpr size_t MAX_TEXT = 0x7FFFFFFF;

std::atomic<uint32> gLiveMenus{0};

// Guards every menu's items and destroyed flag. Never destroyed: menus may be used while static
// objects are being destroyed.
std::mutex& menuLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

struct MenuItem
{
    uint32 type = MFT_STRING; // MFT_STRING or MFT_SEPARATOR
    bool disabled = false;
    bool checked = false;
    uint32 id = 0;
    Handle submenu = NULL_HANDLE; // not owned: may be stale once that menu is destroyed
    std::string text;             // kept on a separator too, which reads as empty
    Handle bitmap = NULL_HANDLE;  // the owner's, never deleted here
    uint64 data = 0;
};

class MenuObject : public HandleObject
{
public:
    MenuObject() { gLiveMenus.fetch_add(1, std::memory_order_relaxed); }
    ~MenuObject() override { gLiveMenus.fetch_sub(1, std::memory_order_relaxed); }

    std::vector<MenuItem> items; // guarded by menuLock()
    // Set under menuLock() before the handle closes, so that a call that reached the menu before
    // the close still fails.
    bool destroyed = false;
};

typedef std::shared_ptr<MenuObject> MenuPtr;

// 0 with the new handle of a new menu, or the error.
int makeMenu(Handle& handle)
{
    try
    {
        const uint32 saved = getLastError();
        handle = registerHandle(std::make_shared<MenuObject>());
        if (handle == NULL_HANDLE)
        {
            const int error = static_cast<int>(getLastError());
            setLastError(saved);
            return error;
        }
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
}

// The live menu behind handle, or null; leaves the last error alone. Caller holds menuLock().
MenuPtr liveMenu(Handle handle)
{
    if (handle == NULL_HANDLE)
    {
        return nullptr;
    }
    const uint32 saved = getLastError();
    MenuPtr menu = std::dynamic_pointer_cast<MenuObject>(lookupHandle(handle));
    setLastError(saved);
    return menu && !menu->destroyed ? menu : nullptr;
}

// 0 when submenu is null or a live menu, EBADF otherwise. Caller holds menuLock(), so the menu
// cannot be destroyed before the item refers to it.
int checkSubmenu(Handle submenu)
{
    if (submenu == NULL_HANDLE)
    {
        return 0;
    }
    HandleUseAs<MenuObject> menu(submenu);
    return menu && !menu->destroyed ? 0 : EBADF;
}

// 0 when bitmap is null or a live bitmap, EBADF otherwise. A bitmap is gdi's own kind: only
// getObject answers for bitmaps alone.
int checkBitmap(Handle bitmap)
{
    if (bitmap == NULL_HANDLE)
    {
        return 0;
    }
    const uint32 saved = getLastError();
    const bool live = gdi::getObject(bitmap, 0, nullptr) != 0;
    setLastError(saved);
    return live ? 0 : EBADF;
}

// 0 when the record may be used; writing adds the checks of the values it would store.
int checkRecord(const MenuItemInfo& info, bool writing)
{
    const uint32 mask = info.fMask;
    if (info.cbSize != MENUITEMINFO_SIZE || (mask & ~KNOWN_MASK) != 0 || (mask & MIIM_CHECKMARKS) != 0)
    {
        return EINVAL;
    }
    if ((mask & MIIM_TYPE) != 0 && (mask & (MIIM_FTYPE | MIIM_STRING | MIIM_BITMAP)) != 0)
    {
        return EINVAL;
    }
    if (!writing)
    {
        return 0;
    }
    if ((mask & (MIIM_TYPE | MIIM_FTYPE)) != 0 && info.fType != MFT_STRING && info.fType != MFT_SEPARATOR)
    {
        return EINVAL;
    }
    if ((mask & MIIM_STATE) != 0 && (info.fState & ~KNOWN_STATE) != 0)
    {
        return EINVAL;
    }
    const bool textGiven = (mask & MIIM_STRING) != 0 || ((mask & MIIM_TYPE) != 0 && info.fType == MFT_STRING);
    if (textGiven && info.dwTypeData != nullptr && std::strlen(info.dwTypeData) > MAX_TEXT)
    {
        return EINVAL;
    }
    return 0;
}

// Checks done before the menu lock: the record's and the bitmap's.
int checkForWriting(const MenuItemInfo& info, bool byPosition)
{
    if (!byPosition)
    {
        return EINVAL;
    }
    const int error = checkRecord(info, true);
    if (error != 0)
    {
        return error;
    }
    return (info.fMask & MIIM_BITMAP) != 0 ? checkBitmap(info.hbmpItem) : 0;
}

// Stores the fields the record's mask names; may throw std::bad_alloc, so callers apply it to a
// copy.
void applyRecord(MenuItem& item, const MenuItemInfo& info)
{
    const uint32 mask = info.fMask;
    if ((mask & MIIM_STATE) != 0)
    {
        // MFS_DISABLED is both gray bits; either one disables, as MF_GRAYED and MF_DISABLED do.
        item.disabled = (info.fState & MFS_DISABLED) != 0;
        item.checked = (info.fState & MFS_CHECKED) != 0;
    }
    if ((mask & MIIM_ID) != 0)
    {
        item.id = info.wID;
    }
    if ((mask & MIIM_SUBMENU) != 0)
    {
        item.submenu = info.hSubMenu;
    }
    if ((mask & MIIM_DATA) != 0)
    {
        item.data = info.dwItemData;
    }
    if ((mask & MIIM_FTYPE) != 0)
    {
        item.type = info.fType;
    }
    if ((mask & MIIM_STRING) != 0)
    {
        item.text = info.dwTypeData != nullptr ? info.dwTypeData : "";
    }
    if ((mask & MIIM_BITMAP) != 0)
    {
        item.bitmap = info.hbmpItem;
    }
    if ((mask & MIIM_TYPE) != 0)
    {
        item.type = info.fType;
        if (info.fType == MFT_STRING)
        {
            item.text = info.dwTypeData != nullptr ? info.dwTypeData : "";
        }
    }
}

// The text query: the length without a buffer, else as much as fits and a NUL.
void readText(const MenuItem& item, MenuItemInfo& info)
{
    const size_t length = item.type == MFT_SEPARATOR ? 0 : item.text.size();
    if (info.dwTypeData == nullptr || info.cch == 0)
    {
        info.cch = static_cast<uint32>(length);
        return;
    }
    const size_t copied = std::min<size_t>(length, info.cch - 1);
    std::memcpy(info.dwTypeData, item.text.data(), copied);
    info.dwTypeData[copied] = '\0';
    info.cch = static_cast<uint32>(copied);
}

void readRecord(const MenuItem& item, MenuItemInfo& info)
{
    const uint32 mask = info.fMask;
    if ((mask & MIIM_STATE) != 0)
    {
        info.fState = (item.disabled ? MFS_DISABLED : MFS_ENABLED) | (item.checked ? MFS_CHECKED : 0);
    }
    if ((mask & MIIM_ID) != 0)
    {
        info.wID = item.id;
    }
    if ((mask & MIIM_SUBMENU) != 0)
    {
        info.hSubMenu = item.submenu;
    }
    if ((mask & MIIM_DATA) != 0)
    {
        info.dwItemData = item.data;
    }
    if ((mask & (MIIM_FTYPE | MIIM_TYPE)) != 0)
    {
        info.fType = item.type;
    }
    if ((mask & MIIM_BITMAP) != 0)
    {
        info.hbmpItem = item.bitmap;
    }
    if ((mask & MIIM_STRING) != 0 || ((mask & MIIM_TYPE) != 0 && item.type == MFT_STRING))
    {
        readText(item, info);
    }
}

// Puts a made item at position (past the end: last), checking its submenu under the lock.
int insertItem(Handle menu, uint32 position, MenuItem item)
{
    HandleUseAs<MenuObject> target(menu);
    if (!target)
    {
        return EBADF;
    }
    std::lock_guard<std::mutex> guard(menuLock());
    if (target->destroyed)
    {
        return EBADF;
    }
    const int error = checkSubmenu(item.submenu);
    if (error != 0)
    {
        return error;
    }
    std::vector<MenuItem>& items = target->items;
    if (items.size() >= MAX_ITEMS)
    {
        return ENOMEM;
    }
    try
    {
        items.insert(position < items.size() ? items.begin() + position : items.end(), std::move(item));
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
    return 0;
}

int insertByFlags(Handle menu, uint32 position, uint32 flags, uint64 idNewItem, const char* text)
{
    if ((flags & MF_BYPOSITION) == 0 || (flags & ~KNOWN_FLAGS) != 0)
    {
        return EINVAL;
    }
    const bool separator = (flags & MF_SEPARATOR) != 0;
    const bool popup = (flags & MF_POPUP) != 0;
    if (separator && popup)
    {
        return EINVAL; // a separator opens nothing
    }
    if (popup && idNewItem > 0xFFFFFFFFu)
    {
        return EBADF; // no handle is that large
    }
    try
    {
        MenuItem item;
        item.disabled = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
        item.checked = (flags & MF_CHECKED) != 0;
        if (separator)
        {
            item.type = MFT_SEPARATOR;
        }
        else if (text != nullptr)
        {
            if (std::strlen(text) > MAX_TEXT)
            {
                return EINVAL;
            }
            item.text = text;
        }
        if (popup)
        {
            item.submenu = static_cast<Handle>(idNewItem);
        }
        else
        {
            item.id = static_cast<uint32>(idNewItem);
        }
        return insertItem(menu, position, std::move(item));
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
}

int insertByRecord(Handle menu, uint32 position, bool byPosition, const MenuItemInfo& info)
{
    const int error = checkForWriting(info, byPosition);
    if (error != 0)
    {
        return error;
    }
    try
    {
        MenuItem item;
        applyRecord(item, info);
        return insertItem(menu, position, std::move(item));
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
}

int readItem(Handle menu, uint32 position, bool byPosition, MenuItemInfo& info)
{
    if (!byPosition)
    {
        return EINVAL;
    }
    const int error = checkRecord(info, false);
    if (error != 0)
    {
        return error;
    }
    HandleUseAs<MenuObject> source(menu);
    if (!source)
    {
        return EBADF;
    }
    std::lock_guard<std::mutex> guard(menuLock());
    if (source->destroyed)
    {
        return EBADF;
    }
    if (position >= source->items.size())
    {
        return ENOENT;
    }
    readRecord(source->items[position], info);
    return 0;
}

int changeItem(Handle menu, uint32 position, bool byPosition, const MenuItemInfo& info)
{
    int error = checkForWriting(info, byPosition);
    if (error != 0)
    {
        return error;
    }
    HandleUseAs<MenuObject> target(menu);
    if (!target)
    {
        return EBADF;
    }
    std::lock_guard<std::mutex> guard(menuLock());
    if (target->destroyed)
    {
        return EBADF;
    }
    if (position >= target->items.size())
    {
        return ENOENT;
    }
    if ((info.fMask & MIIM_SUBMENU) != 0)
    {
        error = checkSubmenu(info.hSubMenu);
        if (error != 0)
        {
            return error;
        }
    }
    try
    {
        MenuItem changed = target->items[position];
        applyRecord(changed, info);
        target->items[position] = std::move(changed);
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
    return 0;
}

// Destroys menu and every live menu reachable from it, each once; cycles and shared submenus are
// met through the visited set, and a walk rather than recursion keeps deep trees off the stack.
int removeMenu(Handle menu)
{
    std::vector<MenuPtr> reached;
    std::vector<Handle> handles;
    {
        std::lock_guard<std::mutex> guard(menuLock());
        MenuPtr root = liveMenu(menu);
        if (!root)
        {
            return EBADF;
        }
        // Everything that may throw comes first, so a failure leaves every menu as it was.
        try
        {
            std::unordered_set<Handle> visited{menu};
            std::vector<std::pair<Handle, MenuPtr>> pending{{menu, std::move(root)}};
            while (!pending.empty())
            {
                std::pair<Handle, MenuPtr> next = std::move(pending.back());
                pending.pop_back();
                for (const MenuItem& item : next.second->items)
                {
                    if (item.submenu != NULL_HANDLE && visited.insert(item.submenu).second)
                    {
                        MenuPtr submenu = liveMenu(item.submenu);
                        if (submenu)
                        {
                            pending.emplace_back(item.submenu, std::move(submenu));
                        }
                    }
                }
                handles.push_back(next.first);
                reached.push_back(std::move(next.second));
            }
        }
        catch (const std::bad_alloc&)
        {
            return ENOMEM;
        }
        for (const MenuPtr& reachedMenu : reached)
        {
            reachedMenu->destroyed = true;
        }
    }
    // Outside the lock: a close may run a menu's clean-up.
    const uint32 saved = getLastError();
    for (Handle handle : handles)
    {
        closeHandle(handle);
    }
    setLastError(saved);
    return 0;
}
} // namespace

Handle createMenu()
{
    Handle handle = NULL_HANDLE;
    return internal::succeedOrSetLastError(makeMenu(handle)) ? handle : NULL_HANDLE;
}

Handle createPopupMenu()
{
    // Popup or bar makes no difference while nothing shows menus.
    return createMenu();
}

bool destroyMenu(Handle menu)
{
    return internal::succeedOrSetLastError(removeMenu(menu));
}

sint32 getMenuItemCount(Handle menu)
{
    HandleUseAs<MenuObject> source(menu);
    if (!source)
    {
        internal::succeedOrSetLastError(EBADF);
        return -1;
    }
    std::lock_guard<std::mutex> guard(menuLock());
    if (source->destroyed)
    {
        internal::succeedOrSetLastError(EBADF);
        return -1;
    }
    return static_cast<sint32>(source->items.size());
}

bool insertMenu(Handle menu, uint32 position, uint32 flags, uint64 idNewItem, const char* text)
{
    return internal::succeedOrSetLastError(insertByFlags(menu, position, flags, idNewItem, text));
}

bool insertMenuItem(Handle menu, uint32 item, bool byPosition, const MenuItemInfo& info)
{
    return internal::succeedOrSetLastError(insertByRecord(menu, item, byPosition, info));
}

bool getMenuItemInfo(Handle menu, uint32 item, bool byPosition, MenuItemInfo& info)
{
    return internal::succeedOrSetLastError(readItem(menu, item, byPosition, info));
}

bool setMenuItemInfo(Handle menu, uint32 item, bool byPosition, const MenuItemInfo& info)
{
    return internal::succeedOrSetLastError(changeItem(menu, item, byPosition, info));
}

uint32 liveMenuCount()
{
    return gLiveMenus.load(std::memory_order_relaxed);
}
} // namespace ui
} // namespace platform
} // namespace QELLIB
