/*
 * Tests the platform library's menu layer: inserting items through insertMenu and insertMenuItem,
 * reading them back with getMenuItemInfo, changing them with setMenuItemInfo, rejecting malformed
 * records and handles that are not live menus or bitmaps, and destroying whole menu graphs, also
 * from several threads. The anonymous-namespace helpers build MenuItemInfo records, turn a queried
 * item into a comparable Item, and keep the menus, bitmaps and icons a test makes in an Objects
 * instance whose destructor frees them. Roles makes two menus and two bitmaps up front, so table
 * rows name handles through Named and Expected::resolve turns a row into a concrete Item. Tests
 * that check live counts snapshot them in a Counts before their Objects scope opens and compare
 * after it closes.
 */
#include "qelPlatformGdi.h"
#include "qelPlatformMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform;

namespace
{
// Every mask bit a whole-item write or read uses. MIIM_TYPE and MIIM_CHECKMARKS stay out:
// BadRecordsFailAndChangeNothing shows that MIIM_CHECKMARKS, and MIIM_TYPE combined with
// MIIM_FTYPE, MIIM_STRING or MIIM_BITMAP, are refused with EINVAL.
constexpr uint32 ALL_FIELDS = ui::MIIM_STATE | ui::MIIM_ID | ui::MIIM_SUBMENU | ui::MIIM_DATA | ui::MIIM_FTYPE |
                              ui::MIIM_STRING | ui::MIIM_BITMAP;

// What an item holds, as read back through a record naming every field.
struct Item
{
    // 0xFFFF here marks an item readItem could not read; no table expects that type, so a failed
    // read shows up as a mismatch.
    uint32 type;
    uint32 state;
    uint32 id;
    Handle submenu;
    // Exactly the cch characters the query reported, so an over-long or unterminated copy would
    // show.
    std::string text;
    Handle bitmap;
    uint64 data;

    // Compares every field so that one wrong value fails EXPECT_EQ on an Item or a vector of
    // Items.
    bool operator==(const Item& other) const
    {
        return type == other.type && state == other.state && id == other.id && submenu == other.submenu &&
               text == other.text && bitmap == other.bitmap && data == other.data;
    }
};

// Declared in Item's namespace so argument-dependent lookup finds it, letting gtest print both
// sides field by field when an expectation on Items fails.
std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << "{type " << item.type << ", state " << item.state << ", id " << item.id << ", submenu "
               << item.submenu << ", text \"" << item.text << "\", bitmap " << item.bitmap << ", data " << item.data
               << "}";
}

ui::MenuItemInfo record(uint32 mask)
{
    // Value-initialised, so fields the caller does not set are zero: a null text pointer, null
    // handles, id 0 and data 0.
    ui::MenuItemInfo info{};
    // Tests that probe size checks overwrite cbSize after this; every other caller relies on the
    // correct size.
    info.cbSize = ui::MENUITEMINFO_SIZE;
    info.fMask = mask;
    return info;
}

// A record whose every field holds a value no call writes, to see which ones a call wrote.
ui::MenuItemInfo sentinelRecord(uint32 mask, char* buffer, uint32 size)
{
    ui::MenuItemInfo info = record(mask);
    // hbmpChecked and hbmpUnchecked are filled too although no accepted mask writes them, so a
    // query touching them would fail sameRecord.
    info.fType = 0xEEEE;
    info.fState = 0xEEEE;
    info.wID = 0xEEEE;
    info.hSubMenu = 0xEEEE;
    info.hbmpChecked = 0xEEEE;
    info.hbmpUnchecked = 0xEEEE;
    info.dwItemData = 0xEEEE;
    // Text queries write into the caller's buffer and report through cch; the sentinel cch is the
    // buffer size, as a real query would pass.
    info.dwTypeData = buffer;
    info.cch = size;
    info.hbmpItem = 0xEEEE;
    // Filling with '#' lets a whole-buffer comparison show exactly how many bytes a query wrote,
    // its terminating NUL included.
    std::memset(buffer, '#', size);
    return info;
}

bool sameRecord(const ui::MenuItemInfo& a, const ui::MenuItemInfo& b)
{
    // Checks cbSize and fMask as well, so a call that rewrote the size or mask of the caller's
    // record also fails.
    return a.cbSize == b.cbSize && a.fMask == b.fMask && a.fType == b.fType && a.fState == b.fState && a.wID == b.wID &&
           a.hSubMenu == b.hSubMenu && a.hbmpChecked == b.hbmpChecked && a.hbmpUnchecked == b.hbmpUnchecked &&
           a.dwItemData == b.dwItemData && a.dwTypeData == b.dwTypeData && a.cch == b.cch && a.hbmpItem == b.hbmpItem;
}

// The item at position, or an item of type 0xFFFF when it cannot be read.
Item readItem(Handle menu, uint32 position)
{
    // Large enough for every text the tests insert, so reads here never truncate.
    char buffer[256];
    ui::MenuItemInfo info = record(ALL_FIELDS);
    info.dwTypeData = buffer;
    // On entry cch is the buffer size; on success it holds the length of the text copied, which
    // the string constructor below uses.
    info.cch = sizeof buffer;
    if (!ui::getMenuItemInfo(menu, position, true, info))
    {
        // The last error goes into the text, so the printed mismatch names the errno that the
        // failed query left.
        return Item{0xFFFF, 0, 0, NULL_HANDLE, "error " + std::to_string(getLastError()), NULL_HANDLE, 0};
    }
    // A separator queried with MIIM_STRING reports cch 0, so its text reads as "" whatever it
    // stores.
    return Item{info.fType,    info.fState,    info.wID, info.hSubMenu, std::string(buffer, info.cch),
                info.hbmpItem, info.dwItemData};
}

std::vector<Item> readItems(Handle menu)
{
    std::vector<Item> items;
    // getMenuItemCount returns -1 for a handle that is not a live menu, so the loop then runs zero
    // times and the vector is empty.
    const sint32 count = ui::getMenuItemCount(menu);
    for (sint32 i = 0; i < count; ++i)
    {
        items.push_back(readItem(menu, uint32(i)));
    }
    return items;
}

// The menus and bitmaps a test makes; whatever is left goes at its end, so that a failed assertion
// leaks nothing into the counts of the next test.
class Objects
{
public:
    // A memory DC made from no DC; bitmaps are created compatible with it, and
    // SubmenusAndBitmapsMustBeLive uses its stock bitmap and the DC handle itself as a non-menu
    // object. A failure is reported without stopping the test.
    Objects() : mDC(gdi::createCompatibleDC(NULL_HANDLE)) { EXPECT_NE(NULL_HANDLE, mDC) << getLastError(); }
    ~Objects()
    {
        // Menus go in creation order; those the test destroyed, or that went with a parent
        // destroyed earlier here, fail with EBADF and the result is ignored.
        for (Handle menu : mMenus)
        {
            ui::destroyMenu(menu); // fails for menus the test destroyed
        }
        for (Handle bitmap : mBitmaps)
        {
            // Bitmaps from deletedBitmap are deleted a second time here; the return value is not
            // checked.
            gdi::deleteObject(bitmap);
        }
        for (Handle icon : mIcons)
        {
            // Icons the test destroyed itself are passed again too, with the result ignored.
            gdi::destroyIcon(icon);
        }
        // The DC goes last, after every bitmap created compatible with it.
        gdi::deleteDC(mDC);
    }
    // Copying would free every handle twice, once per copy's destructor.
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;

    Handle menu()
    {
        // Alternates by how many menus this instance already holds: even counts use createMenu,
        // odd ones createPopupMenu, so a test making several menus covers both kinds without
        // depending on either.
        const Handle menu = mMenus.size() % 2 == 0 ? ui::createMenu() : ui::createPopupMenu();
        EXPECT_NE(NULL_HANDLE, menu) << getLastError();
        mMenus.push_back(menu);
        return menu;
    }
    // A menu made and destroyed: its handle is stale.
    Handle destroyedMenu()
    {
        // Still recorded in mMenus, so the destructor's second destroy fails harmlessly and the
        // returned handle stays stale.
        const Handle menu = this->menu();
        EXPECT_TRUE(ui::destroyMenu(menu));
        return menu;
    }
    Handle bitmap()
    {
        // A 2 by 2 bitmap compatible with the memory DC; size and content play no part in any
        // expectation.
        const Handle bitmap = gdi::createCompatibleBitmap(mDC, 2, 2);
        EXPECT_NE(NULL_HANDLE, bitmap) << getLastError();
        mBitmaps.push_back(bitmap);
        return bitmap;
    }
    Handle deletedBitmap()
    {
        // Recorded in mBitmaps before the delete, so the handle returned is one that once named a
        // bitmap.
        const Handle bitmap = this->bitmap();
        EXPECT_TRUE(gdi::deleteObject(bitmap));
        return bitmap;
    }
    Handle icon()
    {
        // An icon from a zero mask and no colour bits; the tests need only a live handle of a kind
        // other than menu or bitmap.
        const unsigned char mask[2] = {0, 0};
        const Handle icon = gdi::createIcon(2, 1, nullptr, mask);
        EXPECT_NE(NULL_HANDLE, icon) << getLastError();
        mIcons.push_back(icon);
        return icon;
    }
    Handle dc() const { return mDC; }

private:
    Handle mDC;
    std::vector<Handle> mMenus;
    std::vector<Handle> mBitmaps;
    std::vector<Handle> mIcons;
};

struct Counts
{
    // Default member initialisers read the counts when a Counts is constructed, so declaring one
    // takes the snapshot.
    uint32 menus = ui::liveMenuCount();
    uint32 bitmaps = gdi::liveObjectCount(gdi::ObjectKind::Bitmap);
};

void expectCountsBackTo(const Counts& start)
{
    // The menu count is checked both in the menu layer and in the GDI object table under
    // ObjectKind::Menu, so the two must agree after every destroy; bitmaps are counted only in the
    // GDI table.
    EXPECT_EQ(start.menus, ui::liveMenuCount());
    EXPECT_EQ(start.menus, gdi::liveObjectCount(gdi::ObjectKind::Menu));
    EXPECT_EQ(start.bitmaps, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
}

// Handles a test names by role, resolved once the objects exist.
enum Named
{
    // Resolves to NULL_HANDLE, giving rows a way to say "no submenu" or "no bitmap".
    NONE,
    MENU_A,
    MENU_B,
    BITMAP_A,
    BITMAP_B,
};

struct Roles
{
    explicit Roles(Objects& objects)
        : handles{NULL_HANDLE, objects.menu(), objects.menu(), objects.bitmap(), objects.bitmap()}
    {
    }
    // The enumerators serve directly as indices, so a new Named value needs a matching element in
    // handles.
    Handle operator[](Named name) const { return handles[name]; }

    Handle handles[5];
};

// An item as a table writes it, its handles by role.
struct Expected
{
    uint32 type;
    uint32 state;
    uint32 id;
    Named submenu;
    // Converted to std::string in resolve, so it must not be null; every table passes a literal.
    const char* text;
    Named bitmap;
    uint64 data;

    // Turns roles into the handles made for this test, so tables can be written before the objects
    // exist.
    Item resolve(const Roles& roles) const { return Item{type, state, id, roles[submenu], text, roles[bitmap], data}; }
};
} // namespace

TEST(qelPlatformMenuItems, InsertedItemsReadBackByPosition)
{
    // Taken before the inner scope so that Objects' destructor has run when expectCountsBackTo
    // compares.
    const Counts start;
    {
        Objects objects;
        const Roles roles(objects);
        const Handle menu = objects.menu();
        // A new menu starts with no items.
        EXPECT_EQ(0, ui::getMenuItemCount(menu));
        struct Case
        {
            uint32 position;
            uint32 type;
            uint32 state;
            uint32 id;
            Named submenu;
            const char* text;
            Named bitmap;
            uint64 data;
        };
        // Each inserted with a record naming every field; past the end appends.
        const Case inserts[] = {
            {0, ui::MFT_STRING, 0, 10, NONE, "Open", NONE, 1},
            {7, ui::MFT_STRING, ui::MFS_CHECKED, 11, NONE, "Close", BITMAP_A, 2},
            {0, ui::MFT_SEPARATOR, 0, 12, NONE, "not shown", NONE, 3},
            {2, ui::MFT_STRING, ui::MFS_DISABLED, 13, MENU_A, "Recent", BITMAP_B, 4},
            {4, ui::MFT_STRING, ui::MFS_DISABLED | ui::MFS_CHECKED, 14, NONE, "Exit", NONE, ~uint64(0)},
            {0xFFFFFFFF, ui::MFT_STRING, 0, 0xFFFFFFFF, MENU_B, "", BITMAP_A, 0},
        };
        // Inserts run in table order, since each position is relative to the items already there.
        for (const Case& c : inserts)
        {
            ui::MenuItemInfo info = record(ALL_FIELDS);
            info.fType = c.type;
            info.fState = c.state;
            info.wID = c.id;
            info.hSubMenu = roles[c.submenu];
            // The record's text field is a non-const pointer, so literals go in through
            // const_cast.
            info.dwTypeData = const_cast<char*>(c.text);
            info.hbmpItem = roles[c.bitmap];
            info.dwItemData = c.data;
            // Stops at the first refused insert, since every later position depends on the earlier
            // ones.
            ASSERT_TRUE(ui::insertMenuItem(menu, c.position, true, info)) << c.text << ": " << getLastError();
        }
        const Expected expected[] = {
            {ui::MFT_SEPARATOR, 0, 12, NONE, "", NONE, 3},
            {ui::MFT_STRING, 0, 10, NONE, "Open", NONE, 1},
            {ui::MFT_STRING, ui::MFS_DISABLED, 13, MENU_A, "Recent", BITMAP_B, 4},
            {ui::MFT_STRING, ui::MFS_CHECKED, 11, NONE, "Close", BITMAP_A, 2},
            {ui::MFT_STRING, ui::MFS_DISABLED | ui::MFS_CHECKED, 14, NONE, "Exit", NONE, ~uint64(0)},
            {ui::MFT_STRING, 0, 0xFFFFFFFF, MENU_B, "", BITMAP_A, 0},
        };
        // An ASSERT, so a wrong count stops the test before the loop reads positions that do not
        // exist.
        ASSERT_EQ(sint32(std::size(expected)), ui::getMenuItemCount(menu));
        for (uint32 i = 0; i < std::size(expected); ++i)
        {
            SCOPED_TRACE("position " + std::to_string(i));
            EXPECT_EQ(expected[i].resolve(roles), readItem(menu, i));
        }
    }
    expectCountsBackTo(start);
}

TEST(qelPlatformMenuItems, InsertMenuFlags)
{
    const Counts start;
    {
        Objects objects;
        const Roles roles(objects);
        // What idNewItem carries.
        enum Id
        {
            NUMBER,       // the case's number
            LIVE_MENU,    // MENU_A
            STALE_MENU,   // a destroyed menu
            A_BITMAP,     // BITMAP_A
            // A value whose low 32 bits equal a live menu handle; a popup refuses it with EBADF,
            // while the case with id 0x100000007 shows that a plain item keeps only the low 32
            // bits, 7.
            ABOVE_32_BITS // MENU_A plus 2^32
        };
        struct Case
        {
            const char* name;
            uint32 flags;
            Id idKind;
            uint64 number;
            const char* text;
            // Any other value is the errno the insert must leave, with no item added.
            uint32 error; // 0: inserted as expected
            Expected expected;
        };
        const uint32 POS = ui::MF_BYPOSITION;
        const uint32 STR = ui::MFT_STRING;
        const uint32 SEP = ui::MFT_SEPARATOR;
        const Case cases[] = {
            {"string", POS | ui::MF_STRING, NUMBER, 5, "Open", 0, {STR, 0, 5, NONE, "Open", NONE, 0}},
            {"grayed", POS | ui::MF_GRAYED, NUMBER, 5, "Open", 0, {STR, ui::MFS_DISABLED, 5, NONE, "Open", NONE, 0}},
            {"disabled", POS | ui::MF_DISABLED, NUMBER, 5, "a", 0, {STR, ui::MFS_DISABLED, 5, NONE, "a", NONE, 0}},
            {"checked", POS | ui::MF_CHECKED, NUMBER, 5, "a", 0, {STR, ui::MFS_CHECKED, 5, NONE, "a", NONE, 0}},
            {"grayed and checked",
             POS | ui::MF_GRAYED | ui::MF_CHECKED,
             NUMBER,
             5,
             "a",
             0,
             {STR, ui::MFS_DISABLED | ui::MFS_CHECKED, 5, NONE, "a", NONE, 0}},
            {"null text", POS, NUMBER, 6, nullptr, 0, {STR, 0, 6, NONE, "", NONE, 0}},
            {"the id's high bits dropped", POS, NUMBER, 0x100000007, "a", 0, {STR, 0, 7, NONE, "a", NONE, 0}},
            {"separator, its text ignored", POS | ui::MF_SEPARATOR, NUMBER, 9, "x", 0, {SEP, 0, 9, NONE, "", NONE, 0}},
            {"disabled separator",
             POS | ui::MF_SEPARATOR | ui::MF_GRAYED,
             NUMBER,
             0,
             nullptr,
             0,
             {SEP, ui::MFS_DISABLED, 0, NONE, "", NONE, 0}},
            {"popup", POS | ui::MF_POPUP, LIVE_MENU, 0, "File", 0, {STR, 0, 0, MENU_A, "File", NONE, 0}},
            {"popup without a submenu", POS | ui::MF_POPUP, NUMBER, 0, "File", 0, {STR, 0, 0, NONE, "File", NONE, 0}},
            {"checked popup",
             POS | ui::MF_POPUP | ui::MF_CHECKED,
             LIVE_MENU,
             0,
             "File",
             0,
             {STR, ui::MFS_CHECKED, 0, MENU_A, "File", NONE, 0}},
            {"by command identifier", ui::MF_STRING, NUMBER, 5, "a", EINVAL, {}},
            {"bitmap item", POS | 0x4, NUMBER, 5, "a", EINVAL, {}},
            {"owner-drawn item", POS | 0x100, NUMBER, 5, "a", EINVAL, {}},
            {"menu bar break", POS | 0x20, NUMBER, 5, "a", EINVAL, {}},
            {"separator opening a submenu", POS | ui::MF_SEPARATOR | ui::MF_POPUP, LIVE_MENU, 0, "a", EINVAL, {}},
            {"popup of a stale menu", POS | ui::MF_POPUP, STALE_MENU, 0, "a", EBADF, {}},
            {"popup of a bitmap", POS | ui::MF_POPUP, A_BITMAP, 0, "a", EBADF, {}},
            {"popup of a value above 32 bits", POS | ui::MF_POPUP, ABOVE_32_BITS, 0, "a", EBADF, {}},
        };
        // Made once, before the loop; the same stale handle serves the stale-menu case.
        const Handle stale = objects.destroyedMenu();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // A fresh empty menu per case, so a success must leave exactly one item and a failure
            // none.
            const Handle menu = objects.menu();
            uint64 id = c.number;
            switch (c.idKind)
            {
            case NUMBER:
                break;
            case LIVE_MENU:
                id = roles[MENU_A];
                break;
            case STALE_MENU:
                id = stale;
                break;
            case A_BITMAP:
                id = roles[BITMAP_A];
                break;
            case ABOVE_32_BITS:
                id = (uint64(1) << 32) + roles[MENU_A];
                break;
            }
            // Cleared first so that the check below proves a successful insert leaves the last
            // error at 0 and a failed one sets exactly c.error.
            setLastError(0);
            EXPECT_EQ(c.error == 0, ui::insertMenu(menu, 0, c.flags, id, c.text));
            EXPECT_EQ(c.error, getLastError());
            if (c.error == 0)
            {
                EXPECT_EQ(std::vector<Item>{c.expected.resolve(roles)}, readItems(menu));
            }
            else
            {
                // A refused insert adds nothing.
                EXPECT_EQ(0, ui::getMenuItemCount(menu));
            }
        }
    }
    expectCountsBackTo(start);
}

TEST(qelPlatformMenuItems, AnInsertedRecordGivesOnlyTheFieldsItsMaskNames)
{
    // No Counts check here; the Objects destructor still frees everything at the end of the test.
    Objects objects;
    const Roles roles(objects);
    struct Case
    {
        const char* name;
        uint32 mask;
        uint32 type;
        Expected expected;
    };
    const uint32 STR = ui::MFT_STRING;
    const uint32 SEP = ui::MFT_SEPARATOR;
    // Every record holds state checked, id 42, MENU_A, "Text", BITMAP_A and data 77.
    const Case cases[] = {
        {"nothing", 0, SEP, {STR, 0, 0, NONE, "", NONE, 0}},
        {"state", ui::MIIM_STATE, SEP, {STR, ui::MFS_CHECKED, 0, NONE, "", NONE, 0}},
        {"id", ui::MIIM_ID, SEP, {STR, 0, 42, NONE, "", NONE, 0}},
        {"submenu", ui::MIIM_SUBMENU, SEP, {STR, 0, 0, MENU_A, "", NONE, 0}},
        {"data", ui::MIIM_DATA, SEP, {STR, 0, 0, NONE, "", NONE, 77}},
        {"separator type", ui::MIIM_FTYPE, SEP, {SEP, 0, 0, NONE, "", NONE, 0}},
        {"string type", ui::MIIM_FTYPE, STR, {STR, 0, 0, NONE, "", NONE, 0}},
        {"string", ui::MIIM_STRING, SEP, {STR, 0, 0, NONE, "Text", NONE, 0}},
        {"bitmap", ui::MIIM_BITMAP, SEP, {STR, 0, 0, NONE, "", BITMAP_A, 0}},
        {"string and bitmap", ui::MIIM_STRING | ui::MIIM_BITMAP, STR, {STR, 0, 0, NONE, "Text", BITMAP_A, 0}},
        {"old-style string", ui::MIIM_TYPE, STR, {STR, 0, 0, NONE, "Text", NONE, 0}},
        {"old-style separator", ui::MIIM_TYPE, SEP, {SEP, 0, 0, NONE, "", NONE, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Handle menu = objects.menu();
        // Only the mask changes between cases; the record's values are the same every time, so any
        // field outside the mask that reads back non-default was wrongly taken.
        ui::MenuItemInfo info = record(c.mask);
        info.fType = c.type;
        info.fState = ui::MFS_CHECKED;
        info.wID = 42;
        info.hSubMenu = roles[MENU_A];
        info.dwItemData = 77;
        info.dwTypeData = const_cast<char*>("Text");
        info.hbmpItem = roles[BITMAP_A];
        ASSERT_TRUE(ui::insertMenuItem(menu, 0, true, info)) << getLastError();
        // Each case inserts into its own fresh menu, so the readback is a single item.
        EXPECT_EQ(std::vector<Item>{c.expected.resolve(roles)}, readItems(menu));
    }
}

TEST(qelPlatformMenuItems, EitherGrayBitDisables)
{
    Objects objects;
    const Handle menu = objects.menu();
    struct Case
    {
        uint32 state;
        uint32 read;
    };
    // Each row replaces the state of the same item: 0x1 and 0x2 each read back as MFS_DISABLED,
    // and the last row, reading only MFS_CHECKED after a disabled and checked row, shows that a
    // set replaces the state rather than adding to it.
    const Case cases[] = {{0, 0},
                          {0x1, ui::MFS_DISABLED},
                          {0x2, ui::MFS_DISABLED},
                          {ui::MFS_DISABLED, ui::MFS_DISABLED},
                          {0x1 | ui::MFS_CHECKED, ui::MFS_DISABLED | ui::MFS_CHECKED},
                          {ui::MFS_CHECKED, ui::MFS_CHECKED}};
    // One item for every row to change; rows run in order on it.
    ASSERT_TRUE(ui::insertMenu(menu, 0, ui::MF_BYPOSITION, 1, "a"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE("state " + std::to_string(c.state));
        ui::MenuItemInfo info = record(ui::MIIM_STATE);
        info.fState = c.state;
        ASSERT_TRUE(ui::setMenuItemInfo(menu, 0, true, info)) << getLastError();
        EXPECT_EQ(c.read, readItem(menu, 0).state);
    }
}

TEST(qelPlatformMenuItems, ASetChangesOnlyTheFieldsItsMaskNames)
{
    Objects objects;
    const Roles roles(objects);
    struct Case
    {
        const char* name;
        uint32 mask;
        uint32 type;
        bool nulls; // text and handles null
        Expected expected;
    };
    const uint32 STR = ui::MFT_STRING;
    const uint32 SEP = ui::MFT_SEPARATOR;
    const uint32 CHK = ui::MFS_CHECKED;
    // Each item starts as {string, enabled, id 1, MENU_A, "Old", BITMAP_A, data 1}; the records
    // hold state checked, id 2, MENU_B, "New", BITMAP_B and data 2, or nulls.
    const Case cases[] = {
        {"nothing", 0, SEP, false, {STR, 0, 1, MENU_A, "Old", BITMAP_A, 1}},
        {"state", ui::MIIM_STATE, SEP, false, {STR, CHK, 1, MENU_A, "Old", BITMAP_A, 1}},
        {"id", ui::MIIM_ID, SEP, false, {STR, 0, 2, MENU_A, "Old", BITMAP_A, 1}},
        {"submenu", ui::MIIM_SUBMENU, SEP, false, {STR, 0, 1, MENU_B, "Old", BITMAP_A, 1}},
        {"no submenu", ui::MIIM_SUBMENU, SEP, true, {STR, 0, 1, NONE, "Old", BITMAP_A, 1}},
        {"data", ui::MIIM_DATA, SEP, false, {STR, 0, 1, MENU_A, "Old", BITMAP_A, 2}},
        {"separator type", ui::MIIM_FTYPE, SEP, false, {SEP, 0, 1, MENU_A, "", BITMAP_A, 1}},
        {"string type", ui::MIIM_FTYPE, STR, false, {STR, 0, 1, MENU_A, "Old", BITMAP_A, 1}},
        {"string", ui::MIIM_STRING, SEP, false, {STR, 0, 1, MENU_A, "New", BITMAP_A, 1}},
        {"null string", ui::MIIM_STRING, SEP, true, {STR, 0, 1, MENU_A, "", BITMAP_A, 1}},
        {"bitmap", ui::MIIM_BITMAP, SEP, false, {STR, 0, 1, MENU_A, "Old", BITMAP_B, 1}},
        {"no bitmap", ui::MIIM_BITMAP, SEP, true, {STR, 0, 1, MENU_A, "Old", NONE, 1}},
        {"old-style string", ui::MIIM_TYPE, STR, false, {STR, 0, 1, MENU_A, "New", BITMAP_A, 1}},
        {"old-style null string", ui::MIIM_TYPE, STR, true, {STR, 0, 1, MENU_A, "", BITMAP_A, 1}},
        {"old-style separator", ui::MIIM_TYPE, SEP, false, {SEP, 0, 1, MENU_A, "", BITMAP_A, 1}},
        {"every field", ALL_FIELDS, STR, false, {STR, CHK, 2, MENU_B, "New", BITMAP_B, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Handle menu = objects.menu();
        // fType and fState stay zero from record; the table expects that to read back as an
        // enabled string item.
        ui::MenuItemInfo first = record(ALL_FIELDS);
        first.wID = 1;
        first.hSubMenu = roles[MENU_A];
        first.dwTypeData = const_cast<char*>("Old");
        first.hbmpItem = roles[BITMAP_A];
        first.dwItemData = 1;
        ASSERT_TRUE(ui::insertMenuItem(menu, 0, true, first)) << getLastError();
        ui::MenuItemInfo change = record(c.mask);
        change.fType = c.type;
        change.fState = ui::MFS_CHECKED;
        change.wID = 2;
        // With nulls the change clears the submenu, text and bitmap instead of replacing them,
        // which the mask then decides between.
        change.hSubMenu = c.nulls ? NULL_HANDLE : roles[MENU_B];
        change.dwTypeData = c.nulls ? nullptr : const_cast<char*>("New");
        change.hbmpItem = c.nulls ? NULL_HANDLE : roles[BITMAP_B];
        change.dwItemData = 2;
        // Every change is accepted, so a mismatch below means the wrong fields changed, not a
        // refusal.
        ASSERT_TRUE(ui::setMenuItemInfo(menu, 0, true, change)) << getLastError();
        EXPECT_EQ(std::vector<Item>{c.expected.resolve(roles)}, readItems(menu));
    }
}

TEST(qelPlatformMenuItems, ASeparatorKeepsTheTextItIsGiven)
{
    Objects objects;
    const Handle menu = objects.menu();
    // A separator with no text, id 3.
    ASSERT_TRUE(ui::insertMenu(menu, 0, ui::MF_BYPOSITION | ui::MF_SEPARATOR, 3, nullptr));
    ui::MenuItemInfo text = record(ui::MIIM_STRING);
    text.dwTypeData = const_cast<char*>("Later");
    // MIIM_STRING alone sets text without touching the type, so the item stays a separator and its
    // text reads as empty.
    ASSERT_TRUE(ui::setMenuItemInfo(menu, 0, true, text));
    EXPECT_EQ(ui::MFT_SEPARATOR, readItem(menu, 0).type);
    EXPECT_EQ("", readItem(menu, 0).text);
    ui::MenuItemInfo type = record(ui::MIIM_FTYPE);
    type.fType = ui::MFT_STRING;
    // Turning the item back into a string shows the text set while it was a separator was kept all
    // along.
    ASSERT_TRUE(ui::setMenuItemInfo(menu, 0, true, type));
    EXPECT_EQ(ui::MFT_STRING, readItem(menu, 0).type);
    EXPECT_EQ("Later", readItem(menu, 0).text);
}

TEST(qelPlatformMenuItems, AQueryWritesOnlyTheFieldsItsMaskNames)
{
    Objects objects;
    const Roles roles(objects);
    const Handle menu = objects.menu();
    ui::MenuItemInfo full = record(ALL_FIELDS);
    full.fState = ui::MFS_CHECKED;
    full.wID = 42;
    full.hSubMenu = roles[MENU_A];
    full.dwItemData = 77;
    full.dwTypeData = const_cast<char*>("Text");
    full.hbmpItem = roles[BITMAP_A];
    // Item 0 is a string item holding every field.
    ASSERT_TRUE(ui::insertMenuItem(menu, 0, true, full));
    // The same record, now typed as a separator, becomes item 1; only the type differs between the
    // two.
    full.fType = ui::MFT_SEPARATOR;
    ASSERT_TRUE(ui::insertMenuItem(menu, 1, true, full));
    struct Case
    {
        const char* name;
        uint32 position; // 0: the string item, 1: the separator
        uint32 mask;
        // Which fields the query writes.
        bool state, id, submenu, data, type, text, bitmap;
        // What a text query copies, and also sets the expected cch.
        const char* readText;
    };
    const Case cases[] = {
        {"nothing", 0, 0, false, false, false, false, false, false, false, ""},
        {"state", 0, ui::MIIM_STATE, true, false, false, false, false, false, false, ""},
        {"id", 0, ui::MIIM_ID, false, true, false, false, false, false, false, ""},
        {"submenu", 0, ui::MIIM_SUBMENU, false, false, true, false, false, false, false, ""},
        {"data", 0, ui::MIIM_DATA, false, false, false, true, false, false, false, ""},
        {"type", 0, ui::MIIM_FTYPE, false, false, false, false, true, false, false, ""},
        {"string", 0, ui::MIIM_STRING, false, false, false, false, false, true, false, "Text"},
        {"bitmap", 0, ui::MIIM_BITMAP, false, false, false, false, false, false, true, ""},
        {"old-style type of a string", 0, ui::MIIM_TYPE, false, false, false, false, true, true, false, "Text"},
        {"old-style type of a separator", 1, ui::MIIM_TYPE, false, false, false, false, true, false, false, ""},
        {"string of a separator", 1, ui::MIIM_STRING, false, false, false, false, false, true, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char buffer[16];
        char expectedBuffer[16];
        // Two sentinel records built from identical inputs; expected is then patched with exactly
        // the fields this case says the query writes.
        ui::MenuItemInfo info = sentinelRecord(c.mask, buffer, sizeof buffer);
        ui::MenuItemInfo expected = sentinelRecord(c.mask, expectedBuffer, sizeof expectedBuffer);
        // The query must leave the text pointer pointing at the caller's buffer, so expected names
        // info's buffer, not its own.
        expected.dwTypeData = buffer;
        if (c.state)
        {
            expected.fState = ui::MFS_CHECKED;
        }
        if (c.id)
        {
            expected.wID = 42;
        }
        if (c.submenu)
        {
            expected.hSubMenu = roles[MENU_A];
        }
        if (c.data)
        {
            expected.dwItemData = 77;
        }
        if (c.type)
        {
            expected.fType = c.position == 0 ? ui::MFT_STRING : ui::MFT_SEPARATOR;
        }
        if (c.text)
        {
            // For the separator's string query readText is "", so cch becomes 0 and only a NUL is
            // written.
            expected.cch = uint32(std::strlen(c.readText));
            // Copies the terminating NUL as well, so the buffer comparison also checks the byte
            // right after the text and that the rest keeps '#'.
            std::memcpy(expectedBuffer, c.readText, expected.cch + 1);
        }
        if (c.bitmap)
        {
            expected.hbmpItem = roles[BITMAP_A];
        }
        ASSERT_TRUE(ui::getMenuItemInfo(menu, c.position, true, info)) << getLastError();
        // Any field written outside the mask, or a field not written inside it, fails here.
        EXPECT_TRUE(sameRecord(expected, info));
        // Whole buffers, 16 bytes each, so bytes past the written text are checked too.
        EXPECT_EQ(std::string(expectedBuffer, sizeof expectedBuffer), std::string(buffer, sizeof buffer));
    }
}

TEST(qelPlatformMenuItems, TextQueriesGiveTheLengthOrCopyWhatFits)
{
    Objects objects;
    const Handle menu = objects.menu();
    // The three items are "Open", an empty string and a separator, at positions 0 to 2.
    ASSERT_TRUE(ui::insertMenu(menu, 0, ui::MF_BYPOSITION, 1, "Open"));
    ASSERT_TRUE(ui::insertMenu(menu, 1, ui::MF_BYPOSITION, 2, ""));
    ASSERT_TRUE(ui::insertMenu(menu, 2, ui::MF_BYPOSITION | ui::MF_SEPARATOR, 3, nullptr));
    struct Case
    {
        const char* name;
        uint32 position; // "Open", "", separator
        uint32 mask;
        bool withBuffer;
        uint32 cch;
        uint32 cchAfter;
        const char* written; // null: the buffer untouched
    };
    // Traced for "Open": with no buffer or a size of 0, cch becomes the length 4 and nothing is
    // written; with size n above 0 the query copies at most n - 1 characters plus a NUL and
    // reports how many it copied, so size 3 gives "Op" and 2, size 5 gives "Open" and 4.
    const Case cases[] = {
        {"length without a buffer", 0, ui::MIIM_STRING, false, 0, 4, nullptr},
        {"length without a buffer, any size", 0, ui::MIIM_STRING, false, 99, 4, nullptr},
        {"length with a buffer of size 0", 0, ui::MIIM_STRING, true, 0, 4, nullptr},
        {"size 1: the NUL alone", 0, ui::MIIM_STRING, true, 1, 0, ""},
        {"size 3: truncated", 0, ui::MIIM_STRING, true, 3, 2, "Op"},
        {"size 4: one short", 0, ui::MIIM_STRING, true, 4, 3, "Ope"},
        {"size 5: exact", 0, ui::MIIM_STRING, true, 5, 4, "Open"},
        {"size 12: room to spare", 0, ui::MIIM_STRING, true, 12, 4, "Open"},
        {"old-style, truncated", 0, ui::MIIM_TYPE, true, 3, 2, "Op"},
        {"old-style length", 0, ui::MIIM_TYPE, false, 0, 4, nullptr},
        {"empty text's length", 1, ui::MIIM_STRING, false, 0, 0, nullptr},
        {"empty text", 1, ui::MIIM_STRING, true, 12, 0, ""},
        {"separator's length", 2, ui::MIIM_STRING, false, 0, 0, nullptr},
        {"separator's text", 2, ui::MIIM_STRING, true, 12, 0, ""},
        {"separator, old-style: no text query", 2, ui::MIIM_TYPE, true, 12, 12, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char buffer[12];
        std::memset(buffer, '#', sizeof buffer);
        ui::MenuItemInfo info = record(c.mask);
        // A null text pointer asks only for the length, whatever cch says.
        info.dwTypeData = c.withBuffer ? buffer : nullptr;
        info.cch = c.cch;
        ASSERT_TRUE(ui::getMenuItemInfo(menu, c.position, true, info)) << getLastError();
        EXPECT_EQ(c.cchAfter, info.cch);
        // The pointer itself is never replaced, null included.
        EXPECT_EQ(c.withBuffer ? buffer : nullptr, info.dwTypeData);
        std::string expected(sizeof buffer, '#');
        if (c.written != nullptr)
        {
            // The written text and its NUL go at the front of an all-'#' image of the buffer;
            // written null means the buffer must be untouched.
            expected.replace(0, std::strlen(c.written) + 1, c.written, std::strlen(c.written) + 1);
        }
        EXPECT_EQ(expected, std::string(buffer, sizeof buffer));
    }
}

TEST(qelPlatformMenuItems, BadRecordsFailAndChangeNothing)
{
    Objects objects;
    const Handle menu = objects.menu();
    ASSERT_TRUE(ui::insertMenu(menu, 0, ui::MF_BYPOSITION, 1, "Open"));
    // The item as inserted; every refused call below must leave it so.
    const std::vector<Item> before = readItems(menu);
    struct Case
    {
        const char* name;
        uint32 cbSize;
        uint32 mask;
        uint32 type;
        uint32 state;
        bool byPosition;
        // Size, mask and addressing errors are refused by queries too; type and state values are
        // checked only when a record would store them, so those queries succeed.
        bool queryFails; // also refused for getMenuItemInfo (the others check stored values only)
    };
    const uint32 SIZE = ui::MENUITEMINFO_SIZE;
    const uint32 STR = ui::MFT_STRING;
    const Case cases[] = {
        {"size 0", 0, ui::MIIM_ID, STR, 0, true, true},
        {"size 48", 48, ui::MIIM_ID, STR, 0, true, true},
        {"size 79", 79, ui::MIIM_ID, STR, 0, true, true},
        {"size 81", 81, ui::MIIM_ID, STR, 0, true, true},
        {"unknown mask bit 0x200", SIZE, ui::MIIM_ID | 0x200, STR, 0, true, true},
        {"unknown mask bit 0x80000000", SIZE, 0x80000000, STR, 0, true, true},
        {"check marks", SIZE, ui::MIIM_CHECKMARKS, STR, 0, true, true},
        {"old-style type with type", SIZE, ui::MIIM_TYPE | ui::MIIM_FTYPE, STR, 0, true, true},
        {"old-style type with string", SIZE, ui::MIIM_TYPE | ui::MIIM_STRING, STR, 0, true, true},
        {"old-style type with bitmap", SIZE, ui::MIIM_TYPE | ui::MIIM_BITMAP, STR, 0, true, true},
        {"by command identifier", SIZE, ui::MIIM_ID, STR, 0, false, true},
        {"bitmap type", SIZE, ui::MIIM_FTYPE, ui::MFT_BITMAP, 0, true, false},
        {"owner-drawn type", SIZE, ui::MIIM_FTYPE, ui::MFT_OWNERDRAW, 0, true, false},
        {"radio check", SIZE, ui::MIIM_FTYPE, ui::MFT_RADIOCHECK, 0, true, false},
        {"right-justified, old-style", SIZE, ui::MIIM_TYPE, ui::MFT_RIGHTJUSTIFY, 0, true, false},
        {"highlighted state", SIZE, ui::MIIM_STATE, STR, 0x80, true, false},
        {"default state", SIZE, ui::MIIM_STATE, STR, ui::MFS_CHECKED | 0x1000, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ui::MenuItemInfo info = record(c.mask);
        info.cbSize = c.cbSize;
        info.fType = c.type;
        info.fState = c.state;
        // Values worth writing, so a call wrongly accepted would show in the readback.
        info.wID = 9;
        info.dwTypeData = const_cast<char*>("New");
        setLastError(0);
        EXPECT_FALSE(ui::insertMenuItem(menu, 0, c.byPosition, info));
        // Each refused write must set EINVAL, never leave the error at 0.
        EXPECT_EQ(uint32(EINVAL), getLastError());
        setLastError(0);
        EXPECT_FALSE(ui::setMenuItemInfo(menu, 0, c.byPosition, info));
        EXPECT_EQ(uint32(EINVAL), getLastError());
        // Neither a refused insert nor a refused set may change or add an item.
        EXPECT_EQ(before, readItems(menu));

        char buffer[8];
        // A sentinel record carrying the same size, mask, type and state, kept as unchanged to
        // compare against after a failed query.
        ui::MenuItemInfo query = sentinelRecord(c.mask, buffer, sizeof buffer);
        query.cbSize = c.cbSize;
        query.fType = c.type;
        query.fState = c.state;
        const ui::MenuItemInfo unchanged = query;
        setLastError(0);
        // Where the query is accepted only its success is checked, not what it wrote.
        EXPECT_EQ(!c.queryFails, ui::getMenuItemInfo(menu, 0, c.byPosition, query));
        if (c.queryFails)
        {
            EXPECT_EQ(uint32(EINVAL), getLastError());
            // A refused query writes nothing into the caller's record.
            EXPECT_TRUE(sameRecord(unchanged, query));
        }
    }
}

TEST(qelPlatformMenuItems, PastTheEndQueriesAndSetsFail)
{
    Objects objects;
    const Handle empty = objects.menu();
    const Handle two = objects.menu();
    ASSERT_TRUE(ui::insertMenu(two, 0, ui::MF_BYPOSITION, 1, "a"));
    ASSERT_TRUE(ui::insertMenu(two, 1, ui::MF_BYPOSITION, 2, "b"));
    const std::vector<Item> before = readItems(two);
    struct Case
    {
        Handle menu;
        uint32 position;
    };
    // Positions that append when inserting, 0x7FFFFFFF and 0xFFFFFFFF among them, fail here with
    // ENOENT: queries and sets need an existing item.
    const Case cases[] = {{empty, 0}, {empty, 1}, {two, 2}, {two, 3}, {two, 0x7FFFFFFF}, {two, 0xFFFFFFFF}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.menu == empty ? "empty" : "two items") + ", position " + std::to_string(c.position));
        char buffer[8];
        ui::MenuItemInfo query = sentinelRecord(ui::MIIM_ID | ui::MIIM_STRING, buffer, sizeof buffer);
        const ui::MenuItemInfo unchanged = query;
        setLastError(0);
        EXPECT_FALSE(ui::getMenuItemInfo(c.menu, c.position, true, query));
        EXPECT_EQ(uint32(ENOENT), getLastError());
        // A failed query leaves the sentinel record untouched, buffer pointer and cch included.
        EXPECT_TRUE(sameRecord(unchanged, query));
        ui::MenuItemInfo change = record(ui::MIIM_ID);
        change.wID = 5;
        setLastError(0);
        EXPECT_FALSE(ui::setMenuItemInfo(c.menu, c.position, true, change));
        EXPECT_EQ(uint32(ENOENT), getLastError());
    }
    // The failed sets inserted nothing into either menu.
    EXPECT_EQ(0, ui::getMenuItemCount(empty));
    EXPECT_EQ(before, readItems(two));
}

TEST(qelPlatformMenuHandles, HandlesThatAreNotLiveMenusFail)
{
    const Counts start;
    {
        Objects objects;
        const Handle parent = objects.menu();
        const Handle child = objects.menu();
        // The child becomes a submenu of the parent, so destroying the parent destroys the child
        // too.
        ASSERT_TRUE(ui::insertMenu(parent, 0, ui::MF_BYPOSITION | ui::MF_POPUP, child, "Child"));
        ASSERT_TRUE(ui::destroyMenu(parent));
        const Handle bitmap = objects.bitmap();
        const Handle icon = objects.icon();
        struct Case
        {
            const char* name;
            Handle handle;
        };
        const Case cases[] = {
            {"null", NULL_HANDLE},
            {"destroyed menu", parent},
            {"submenu of a destroyed menu", child},
            {"never handed out", 0x7FFFFFFF},
            {"bitmap", bitmap},
            {"icon", icon},
            {"memory DC", objects.dc()},
            {"desktop window", gdi::getDesktopWindow()},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            setLastError(0);
            // The count reports -1 rather than 0 for a handle that is not a live menu.
            EXPECT_EQ(-1, ui::getMenuItemCount(c.handle));
            EXPECT_EQ(uint32(EBADF), getLastError());
            setLastError(0);
            EXPECT_FALSE(ui::insertMenu(c.handle, 0, ui::MF_BYPOSITION, 1, "a"));
            EXPECT_EQ(uint32(EBADF), getLastError());
            ui::MenuItemInfo info = record(ui::MIIM_ID);
            setLastError(0);
            EXPECT_FALSE(ui::insertMenuItem(c.handle, 0, true, info));
            EXPECT_EQ(uint32(EBADF), getLastError());
            setLastError(0);
            EXPECT_FALSE(ui::setMenuItemInfo(c.handle, 0, true, info));
            EXPECT_EQ(uint32(EBADF), getLastError());
            // Sentinel id written after the failed set, so the check below shows the failed query
            // left it unwritten.
            info.wID = 0xEEEE;
            setLastError(0);
            EXPECT_FALSE(ui::getMenuItemInfo(c.handle, 0, true, info));
            EXPECT_EQ(uint32(EBADF), getLastError());
            EXPECT_EQ(0xEEEEu, info.wID);
            setLastError(0);
            // Destroying a handle that is not a live menu fails with EBADF as well, and must not
            // free the bitmap, icon or DC it names.
            EXPECT_FALSE(ui::destroyMenu(c.handle));
            EXPECT_EQ(uint32(EBADF), getLastError());
        }
        // The objects of other kinds are untouched.
        EXPECT_NE(0, gdi::getObject(bitmap, 0, nullptr));
        // The icon is still live, so destroying it here succeeds; the later attempt in Objects'
        // destructor is ignored.
        EXPECT_TRUE(gdi::destroyIcon(icon));
    }
    expectCountsBackTo(start);
}

TEST(qelPlatformMenuHandles, SubmenusAndBitmapsMustBeLive)
{
    Objects objects;
    const Handle menu = objects.menu();
    const Handle liveMenu = objects.menu();
    const Handle liveBitmap = objects.bitmap();
    // Item 0 is a popup naming liveMenu; refused sets below must leave it so.
    ASSERT_TRUE(ui::insertMenu(menu, 0, ui::MF_BYPOSITION | ui::MF_POPUP, liveMenu, "Old"));
    const std::vector<Item> before = readItems(menu);
    // The stock bitmap of a new memory DC is a bitmap too.
    const Handle stock = gdi::selectObject(objects.dc(), liveBitmap);
    ASSERT_NE(NULL_HANDLE, stock);
    // Selecting the stock bitmap back restores the DC and must return liveBitmap, confirming the
    // swap.
    ASSERT_EQ(liveBitmap, gdi::selectObject(objects.dc(), stock));
    struct Case
    {
        const char* name;
        uint32 mask;
        Handle handle;
        bool accepted;
    };
    // The destroyed menu, icons and deleted bitmap are made while the array is built, before the
    // loop runs.
    const Case cases[] = {
        {"live submenu", ui::MIIM_SUBMENU, liveMenu, true},
        {"the menu itself as submenu", ui::MIIM_SUBMENU, menu, true},
        {"null submenu", ui::MIIM_SUBMENU, NULL_HANDLE, true},
        {"destroyed submenu", ui::MIIM_SUBMENU, objects.destroyedMenu(), false},
        {"bitmap as submenu", ui::MIIM_SUBMENU, liveBitmap, false},
        {"icon as submenu", ui::MIIM_SUBMENU, objects.icon(), false},
        {"submenu never handed out", ui::MIIM_SUBMENU, 0x7FFFFFFF, false},
        {"live bitmap", ui::MIIM_BITMAP, liveBitmap, true},
        {"stock bitmap", ui::MIIM_BITMAP, stock, true},
        {"null bitmap", ui::MIIM_BITMAP, NULL_HANDLE, true},
        {"deleted bitmap", ui::MIIM_BITMAP, objects.deletedBitmap(), false},
        {"menu as bitmap", ui::MIIM_BITMAP, liveMenu, false},
        {"icon as bitmap", ui::MIIM_BITMAP, objects.icon(), false},
        {"DC as bitmap", ui::MIIM_BITMAP, objects.dc(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ui::MenuItemInfo info = record(c.mask);
        // Both handle fields hold the case's handle; only the one the mask names is checked.
        info.hSubMenu = c.handle;
        info.hbmpItem = c.handle;
        const sint32 count = ui::getMenuItemCount(menu);
        setLastError(0);
        // Appends, so accepted items pile up after item 0 and never move it.
        EXPECT_EQ(c.accepted, ui::insertMenuItem(menu, 0xFFFFFFFF, true, info));
        EXPECT_EQ(c.accepted ? 0u : uint32(EBADF), getLastError());
        // A refused insert adds no item.
        EXPECT_EQ(c.accepted ? count + 1 : count, ui::getMenuItemCount(menu));
        if (c.accepted)
        {
            // The appended item sits at the old count.
            const Item added = readItem(menu, uint32(count));
            EXPECT_EQ(c.handle, c.mask == ui::MIIM_SUBMENU ? added.submenu : added.bitmap);
        }
        else
        {
            setLastError(0);
            // The same handle is refused when setting item 0 as well, and the item stays as
            // before.
            EXPECT_FALSE(ui::setMenuItemInfo(menu, 0, true, info));
            EXPECT_EQ(uint32(EBADF), getLastError());
            EXPECT_EQ(before[0], readItem(menu, 0));
        }
    }
}

TEST(qelPlatformMenuDestroy, DestroysEveryReachableMenuOnceAndNoBitmap)
{
    // An absolute count: it relies on every earlier test having freed all of its menus.
    ASSERT_EQ(0u, ui::liveMenuCount());
    const uint32 bitmapsAtStart = gdi::liveObjectCount(gdi::ObjectKind::Bitmap);
    struct Case
    {
        const char* name;
        uint32 menus;
        // Each pair appends a popup item to the first menu naming the second, after the leaf at 0
        // and picture at 1, so a menu's first link is its item 2.
        std::vector<std::pair<uint32, uint32>> submenus; // (menu, its next item's submenu)
        sint32 destroyedFirst;                           // a menu destroyed before menu 0, or -1
        std::vector<uint32> survivors;                   // menus not reachable from menu 0
    };
    // Shared submenus, cycles and self-links must each be destroyed once from menu 0, whose
    // destroy has to succeed; a menu that only points at menu 0 is not reachable and survives.
    const Case cases[] = {
        {"one menu", 1, {}, -1, {}},
        {"a tree", 5, {{0, 1}, {0, 2}, {1, 3}, {1, 4}}, -1, {}},
        {"a menu shared by two items", 3, {{0, 1}, {0, 1}, {1, 2}}, -1, {}},
        {"a menu shared by two menus", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, -1, {}},
        {"a cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, -1, {}},
        {"a menu its own submenu", 2, {{0, 0}, {0, 1}, {1, 1}}, -1, {}},
        {"a parent of the root survives", 3, {{2, 0}, {0, 1}}, -1, {2}},
        {"a submenu destroyed first", 3, {{0, 1}, {1, 2}}, 1, {}},
        {"a submenu destroyed first, the menu shared", 3, {{0, 1}, {0, 2}, {1, 2}}, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One Objects per case; its destructor then finds the menus already destroyed and ignores
        // those failures.
        Objects objects;
        // One bitmap shared by every menu's picture item.
        const Handle bitmap = objects.bitmap();
        std::vector<Handle> menus;
        for (uint32 i = 0; i < c.menus; ++i)
        {
            menus.push_back(objects.menu());
            ASSERT_TRUE(ui::insertMenu(menus[i], 0, ui::MF_BYPOSITION, i, "leaf"));
            ui::MenuItemInfo withBitmap = record(ui::MIIM_STRING | ui::MIIM_BITMAP);
            withBitmap.dwTypeData = const_cast<char*>("picture");
            withBitmap.hbmpItem = bitmap;
            ASSERT_TRUE(ui::insertMenuItem(menus[i], 1, true, withBitmap));
        }
        for (const auto& link : c.submenus)
        {
            ASSERT_TRUE(ui::insertMenu(menus[link.first], 0xFFFFFFFF, ui::MF_BYPOSITION | ui::MF_POPUP,
                                       menus[link.second], "sub"));
        }
        EXPECT_EQ(c.menus, ui::liveMenuCount());
        if (c.destroyedFirst >= 0)
        {
            // The root then still names a stale submenu, and its destroy below must still succeed.
            ASSERT_TRUE(ui::destroyMenu(menus[c.destroyedFirst]));
        }
        ASSERT_TRUE(ui::destroyMenu(menus[0])) << getLastError();
        // Only menus unreachable from menu 0 remain, in both registries.
        EXPECT_EQ(c.survivors.size(), ui::liveMenuCount());
        EXPECT_EQ(c.survivors.size(), gdi::liveObjectCount(gdi::ObjectKind::Menu));
        for (uint32 i = 0; i < c.menus; ++i)
        {
            SCOPED_TRACE("menu " + std::to_string(i));
            const bool survives = std::find(c.survivors.begin(), c.survivors.end(), i) != c.survivors.end();
            setLastError(0);
            // A surviving menu still answers its count; every destroyed one reports -1 with EBADF.
            EXPECT_EQ(survives, ui::getMenuItemCount(menus[i]) >= 0);
            EXPECT_EQ(survives ? 0u : uint32(EBADF), getLastError());
        }
        for (uint32 survivor : c.survivors)
        {
            // Its item still names the destroyed root; the stale handle stays harmless.
            EXPECT_EQ(menus[0], readItem(menus[survivor], 2).submenu);
            ASSERT_TRUE(ui::destroyMenu(menus[survivor]));
        }
        EXPECT_EQ(0u, ui::liveMenuCount());
        EXPECT_EQ(0u, gdi::liveObjectCount(gdi::ObjectKind::Menu));
        // Destroying menus never deletes the bitmaps their items name: the shared one is still
        // live until the next line.
        EXPECT_EQ(bitmapsAtStart + 1, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
        EXPECT_TRUE(gdi::deleteObject(bitmap));
    }
    EXPECT_EQ(bitmapsAtStart, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
}

TEST(qelPlatformMenuDestroy, ALongChainAndAWideMenu)
{
    // An absolute count, relying on earlier tests having freed every menu.
    ASSERT_EQ(0u, ui::liveMenuCount());
    struct Case
    {
        const char* name;
        bool chain; // each menu the submenu of the one before; otherwise all submenus of menu 0
    };
    const Case cases[] = {{"chain", true}, {"wide", false}};
    // A 3000-level chain and a single menu with 2999 popup items; each must go with one destroy of
    // menu 0.
    const uint32 count = 3000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Handle> menus;
        for (uint32 i = 0; i < count; ++i)
        {
            // Made directly rather than through Objects, so a failed assertion here leaves them
            // alive for later tests.
            menus.push_back(ui::createPopupMenu());
            ASSERT_NE(NULL_HANDLE, menus.back()) << getLastError();
            if (i > 0)
            {
                ASSERT_TRUE(
                    ui::insertMenu(menus[c.chain ? i - 1 : 0], 0, ui::MF_BYPOSITION | ui::MF_POPUP, menus[i], "sub"));
            }
        }
        ASSERT_EQ(count, ui::liveMenuCount());
        ASSERT_TRUE(ui::destroyMenu(menus[0]));
        EXPECT_EQ(0u, ui::liveMenuCount());
        // The deepest or last submenu is stale afterwards as well.
        EXPECT_EQ(-1, ui::getMenuItemCount(menus.back()));
    }
}

TEST(qelPlatformMenuThreads, ManyThreadsShareMenus)
{
    ASSERT_EQ(0u, ui::liveMenuCount());
    const uint32 threads = 4;
    const uint32 perThread = 200;
    // Menus in this test are made directly; the final destroy of shared frees them all.
    const Handle shared = ui::createMenu();
    ASSERT_NE(NULL_HANDLE, shared);
    std::vector<std::thread> workers;
    // Each thread writes only its own element, so no element is written by two threads.
    std::vector<uint32> failures(threads, 0);
    for (uint32 t = 0; t < threads; ++t)
    {
        // Captures t by value; the loop variable changes while threads run.
        workers.emplace_back([&, t] {
            for (uint32 i = 0; i < perThread; ++i)
            {
                // Own submenus, destroyed with the shared menu at the end.
                const Handle own = ui::createPopupMenu();
                // Stops at the first failing step; an insertion position of i % 3 is valid on any
                // menu, since positions past the end append. The last two checks read the shared
                // menu while other threads insert into it.
                const bool inserted = own != NULL_HANDLE &&
                                      ui::insertMenu(shared, i % 3, ui::MF_BYPOSITION | ui::MF_POPUP, own, "own") &&
                                      ui::insertMenu(own, 0, ui::MF_BYPOSITION, t * perThread + i, "leaf") &&
                                      readItem(shared, 0).type == ui::MFT_STRING && ui::getMenuItemCount(shared) > 0;
                failures[t] += inserted ? 0 : 1;
            }
        });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    EXPECT_EQ(std::vector<uint32>(threads, 0), failures);
    // 4 threads times 200 inserts each: 800 items.
    EXPECT_EQ(sint32(threads * perThread), ui::getMenuItemCount(shared));
    // 800 own submenus plus the shared menu.
    EXPECT_EQ(threads * perThread + 1, ui::liveMenuCount());
    // Every leaf reached once, whatever order the inserts ran in.
    std::vector<uint32> seen(threads * perThread, 0);
    for (const Item& item : readItems(shared))
    {
        const Item leaf = readItem(item.submenu, 0);
        // Guards the index before it is used, so a corrupt id stops the test instead of writing
        // past the vector.
        ASSERT_LT(leaf.id, seen.size());
        ++seen[leaf.id];
    }
    // Each leaf id met exactly once shows that no insert was lost or duplicated.
    EXPECT_EQ(std::vector<uint32>(threads * perThread, 1), seen);
    // A single destroy also takes the 800 submenus.
    EXPECT_TRUE(ui::destroyMenu(shared));
    EXPECT_EQ(0u, ui::liveMenuCount());
}

TEST(qelPlatformMenuThreads, ADestroyRacingInsertsLeavesNothingBehind)
{
    ASSERT_EQ(0u, ui::liveMenuCount());
    // The destroy of root must reach child, which the inserter keeps extending.
    const Handle root = ui::createMenu();
    const Handle child = ui::createMenu();
    ASSERT_TRUE(ui::insertMenu(root, 0, ui::MF_BYPOSITION | ui::MF_POPUP, child, "child"));
    // Inserts into the child and hangs new submenus under it until the destroy refuses them;
    // bounded by its count, not by time.
    uint32 unexpected = 0;
    uint32 afterRefusal = 0;
    std::thread inserter([&] {
        bool refused = false;
        for (uint32 i = 0; i < 5000; ++i)
        {
            const Handle grandchild = ui::createMenu();
            setLastError(0);
            const bool inserted = ui::insertMenu(child, 0, ui::MF_BYPOSITION | ui::MF_POPUP, grandchild, "g");
            if (!inserted)
            {
                // Any refusal must be EBADF, the error for a handle that is no longer a live menu.
                unexpected += getLastError() == uint32(EBADF) ? 0 : 1;
                refused = true;
                // A refused grandchild is not hung under the child, so the inserter destroys it
                // itself.
                ui::destroyMenu(grandchild); // not hung under the child: its own to destroy
            }
            else if (refused)
            {
                // Once the child has refused an insert it must refuse every later one.
                ++afterRefusal;
            }
        }
    });
    // Runs while the inserter is going, racing the destroy of child against new submenus under it.
    EXPECT_TRUE(ui::destroyMenu(root));
    inserter.join();
    EXPECT_EQ(0u, unexpected);
    EXPECT_EQ(0u, afterRefusal);
    // Every grandchild either hung under the child in time to go with the destroy or was destroyed
    // by the inserter, so no menu survives.
    EXPECT_EQ(0u, ui::liveMenuCount());
}
