#include "qelMenuTools.h"

#include "qelPlatformGdi.h"
#include "qelPlatformMenu.h"
#include "qelWin32Utils.h"

#include "internal/qelWin32Handles.h"

#include <vector>

namespace QELLIB
{
namespace win32
{
namespace
{
// Both counters move on by one; they wrap rather than overflow.
void advance(uint32& commandId, sint32& sequentialId)
{
    ++commandId;
    sequentialId = static_cast<sint32>(static_cast<uint32>(sequentialId) + 1u);
}

void takeNumbers(qelMenu& item, uint32 commandId, sint32 sequentialId)
{
    item.setCommandId(static_cast<sint32>(commandId));
    item.setSequentialId(sequentialId);
}

// The bitmaps held by the entries of a popup this builder made and by the popups below it. They
// form a tree: each popup is new and sits in one entry.
void collectBitmaps(platform::Handle popup, std::vector<platform::Handle>& bitmaps)
{
    const sint32 count = platform::ui::getMenuItemCount(popup);
    for (sint32 position = 0; position < count; ++position)
    {
        platform::ui::MenuItemInfo info = {};
        info.cbSize = platform::ui::MENUITEMINFO_SIZE;
        info.fMask = platform::ui::MIIM_SUBMENU | platform::ui::MIIM_BITMAP;
        if (platform::ui::getMenuItemInfo(popup, static_cast<uint32>(position), true, info))
        {
            if (info.hbmpItem != platform::NULL_HANDLE)
            {
                bitmaps.push_back(info.hbmpItem);
            }
            if (info.hSubMenu != platform::NULL_HANDLE)
            {
                collectBitmaps(info.hSubMenu, bitmaps);
            }
        }
    }
}

// A popup no entry took: nobody can reach it or its items' bitmaps any more, so they go with it.
void discardPopup(platform::Handle popup)
{
    std::vector<platform::Handle> bitmaps;
    collectBitmaps(popup, bitmaps);
    platform::ui::destroyMenu(popup);
    for (platform::Handle bitmap : bitmaps)
    {
        platform::gdi::deleteObject(bitmap);
    }
}
} // namespace

void qelMenuTools::insertMenu(HMENU menu, uint32 position, qelMenu& item, uint32& commandId)
{
    sint32 sequentialId = 0;
    insertMenu(menu, position, item, commandId, sequentialId);
}

void qelMenuTools::insertMenu(HMENU menu, uint32 position, qelMenu& item, uint32& commandId, sint32& sequentialId)
{
    if (item.getChildrenCount() > 0)
    {
        insertParentMenu(menu, position, item, commandId, sequentialId);
    }
    else
    {
        insertLeafMenu(menu, position, item, commandId, sequentialId);
    }
}

void qelMenuTools::setMenuInfo(HMENU menu, uint32 position, qelMenu& item)
{
    const platform::Handle target = internal::toPlatformHandle(menu);

    platform::ui::MenuItemInfo state = {};
    state.cbSize = platform::ui::MENUITEMINFO_SIZE;
    state.fMask = platform::ui::MIIM_STATE;
    state.fState = (item.isEnabled() ? platform::ui::MFS_ENABLED : platform::ui::MFS_DISABLED) |
                   (item.isChecked() ? platform::ui::MFS_CHECKED : 0u);
    platform::ui::setMenuItemInfo(target, position, true, state);

    const char* path = item.getIcon().getFileContainer();
    if (path != nullptr && path[0] != '\0')
    {
        platform::ui::MenuItemInfo bitmap = {};
        bitmap.cbSize = platform::ui::MENUITEMINFO_SIZE;
        bitmap.fMask = platform::ui::MIIM_BITMAP;
        bitmap.hbmpItem = internal::toPlatformHandle(qelWin32Utils::createMenuBitmap(item.getIcon()));
        // Only a bitmap the item took is the item's; one it refused would be lost.
        if (!platform::ui::setMenuItemInfo(target, position, true, bitmap) && bitmap.hbmpItem != platform::NULL_HANDLE)
        {
            platform::gdi::deleteObject(bitmap.hbmpItem);
        }
    }
}

HMENU qelMenuTools::createSubMenu(qelMenu& item, uint32& commandId, sint32& sequentialId)
{
    const platform::Handle popup = platform::ui::createPopupMenu();
    const HMENU menu = internal::toWin32Handle<HMENU>(popup);
    const uint32 count = item.getChildrenCount();
    for (uint32 index = 0; index < count; ++index)
    {
        qelMenu* child = dynamic_cast<qelMenu*>(item.getChildren(index));
        if (child == nullptr || !child->isVisible())
        {
            continue;
        }
        // Appended after what is there; a failed count (-1) becomes a position past any end.
        const uint32 position = static_cast<uint32>(platform::ui::getMenuItemCount(popup));
        insertMenu(menu, position, *child, commandId, sequentialId);
        // A child with children already got its state and icon on the popup path; applying them
        // again would make a second bitmap and orphan the first.
        if (child->getChildrenCount() == 0)
        {
            setMenuInfo(menu, position, *child);
        }
    }
    return menu;
}

void qelMenuTools::insertParentMenu(HMENU menu, uint32 position, qelMenu& item, uint32& commandId, sint32& sequentialId)
{
    takeNumbers(item, commandId, sequentialId);
    platform::ui::MenuItemInfo info = {};
    info.cbSize = platform::ui::MENUITEMINFO_SIZE;
    info.fMask = platform::ui::MIIM_ID | platform::ui::MIIM_SUBMENU | platform::ui::MIIM_STRING;
    info.wID = commandId;
    advance(commandId, sequentialId);

    info.hSubMenu = internal::toPlatformHandle(createSubMenu(item, commandId, sequentialId));
    // The record is only read when inserting; the type is not const because queries write into it.
    info.dwTypeData = const_cast<char*>(item.getText());
    const platform::Handle target = internal::toPlatformHandle(menu);
    // A position past the end appends; the state then goes to where the entry landed.
    const sint32 count = platform::ui::getMenuItemCount(target);
    const uint32 landed = count >= 0 && position > static_cast<uint32>(count) ? static_cast<uint32>(count) : position;
    if (platform::ui::insertMenuItem(target, position, true, info))
    {
        setMenuInfo(menu, landed, item);
    }
    else if (info.hSubMenu != platform::NULL_HANDLE)
    {
        // Whatever sits at the position is not this item: it gets no state.
        discardPopup(info.hSubMenu);
    }
}

void qelMenuTools::insertLeafMenu(HMENU menu, uint32 position, qelMenu& item, uint32& commandId, sint32& sequentialId)
{
    takeNumbers(item, commandId, sequentialId);
    const platform::Handle target = internal::toPlatformHandle(menu);
    if (item.isSeparator())
    {
        platform::ui::insertMenu(target, position, platform::ui::MF_BYPOSITION | platform::ui::MF_SEPARATOR, 0,
                                 nullptr);
    }
    else
    {
        platform::ui::insertMenu(target, position, platform::ui::MF_BYPOSITION | platform::ui::MF_STRING, commandId,
                                 item.getText());
    }
    advance(commandId, sequentialId);
}
} // namespace win32
} // namespace QELLIB
