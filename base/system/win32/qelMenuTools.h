#pragma once
// Builds menus from a tree of qelMenu items: a popup for every item with children (visible or
// not), a command or separator item for every leaf, command ids handed out in the order the items
// are inserted, and the items' enabled, checked and icon settings applied.
//
// Numbering: pre-order (an item, then its visible children and their subtrees in order),
// separators included. Each inserted item's command id becomes the command counter's value and its
// sequential id the sequential counter's, and both counters then move on by one. Invisible
// children and everything below them are left out and keep the ids they had; the item handed to
// insertMenu itself is inserted whatever its visible flag. Every node of the tree is taken to be a
// qelMenu; a child that is not one is left out like an invisible one.
//
// Nothing is reported: ids are assigned even when an insertion fails, and an icon that cannot be
// loaded leaves the item without a bitmap. Bitmaps handed to items belong to them from then on; the
// library never deletes them. What no item took goes, so that a failing target leaves nothing
// behind: a bitmap an item refused, and a popup whose entry could not be inserted, with the bitmaps
// of its items (no one can reach them). Such an entry gets no state, so whatever else sits at its
// position is left alone. No lock: a tree and the menu built from it are used by one thread at a
// time.

#include "qelMenu.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace win32
{
class QEL_API qelMenuTools
{
public:
    // As the five-argument form with a sequential counter that starts at 0 for this call alone.
    static void insertMenu(HMENU menu, uint32 position, qelMenu& item, uint32& commandId);
    // Inserts item, and below it its visible subtree, into menu at position. An item with children
    // becomes a popup and gets its state and icon; a leaf handed here directly shows enabled,
    // unchecked and without a bitmap until the caller applies setMenuInfo.
    static void insertMenu(HMENU menu, uint32 position, qelMenu& item, uint32& commandId, sint32& sequentialId);
    // Applies item's enabled and checked state to the existing entry at position, then, when the
    // icon's path is not empty, a bitmap made from the icon (none when it cannot be loaded).
    static void setMenuInfo(HMENU menu, uint32 position, qelMenu& item);

private:
    // A new popup holding item's visible children, each appended and given its state and icon.
    static HMENU createSubMenu(qelMenu& item, uint32& commandId, sint32& sequentialId);
    // item as a popup entry: numbered, its popup built, inserted, then its state and icon applied.
    static void insertParentMenu(HMENU menu, uint32 position, qelMenu& item, uint32& commandId, sint32& sequentialId);
    // item as a command or separator entry, numbered; no state and no icon.
    static void insertLeafMenu(HMENU menu, uint32 position, qelMenu& item, uint32& commandId, sint32& sequentialId);
};
} // namespace win32
} // namespace QELLIB
