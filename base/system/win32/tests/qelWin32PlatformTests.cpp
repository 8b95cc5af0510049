// The stand-in as applications reach it: menus made, read item by item and destroyed with their
// submenus; icons loaded from .ico files the test writes; bitmaps measured, read and deleted; bad
// handles refused.

#include "qelMemoryBuffer.h"
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformGdi.h"
#include "qelPlatformMenu.h"
#include "qelString.h"
#include "qelTestTempDir.h"
#include "qelWin32MenuItem.h"
#include "qelWin32Platform.h"
#include "qelWin32TestIcons.h"
#include "qelWin32Utils.h"

#include "internal/qelWin32Handles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::win32;
using QELLIB::platform::Handle;
using QELLIB::platform::NULL_HANDLE;
namespace gdi = QELLIB::platform::gdi;
namespace ui = QELLIB::platform::ui;

namespace
{
template <class H>
H win32Handle(Handle id)
{
    return win32::internal::toWin32Handle<H>(id);
}

template <class H>
Handle platformHandle(H handle)
{
    return win32::internal::toPlatformHandle(handle);
}

// An item record none of getMenuItem's reads can produce, to see that a failure leaves it alone.
qelWin32MenuItem sentinelItem()
{
    qelWin32MenuItem item;
    item.separator = true;
    item.disabled = true;
    item.checked = true;
    item.id = 0xDEADBEEF;
    item.subMenu = reinterpret_cast<HMENU>(std::uintptr_t(0x1234));
    item.text = "unchanged";
    item.bitmap = reinterpret_cast<HBITMAP>(std::uintptr_t(0x5678));
    return item;
}

void expectSameItem(const qelWin32MenuItem& expected, const qelWin32MenuItem& actual)
{
    EXPECT_EQ(expected.separator, actual.separator);
    EXPECT_EQ(expected.disabled, actual.disabled);
    EXPECT_EQ(expected.checked, actual.checked);
    EXPECT_EQ(expected.id, actual.id);
    EXPECT_EQ(expected.subMenu, actual.subMenu);
    EXPECT_STREQ(expected.text.c_str(), actual.text.c_str());
    EXPECT_EQ(expected.bitmap, actual.bitmap);
}

qelWin32MenuItem makeItem(bool separator, bool disabled, bool checked, uint32 id, HMENU subMenu, const char* text,
                          HBITMAP bitmap)
{
    qelWin32MenuItem item;
    item.separator = separator;
    item.disabled = disabled;
    item.checked = checked;
    item.id = id;
    item.subMenu = subMenu;
    item.text = text;
    item.bitmap = bitmap;
    return item;
}

// 0xAARRGGBB values as the bytes blue, green, red, alpha.
std::vector<uint8> bytesOf(const std::vector<uint32>& pixels)
{
    std::vector<uint8> bytes;
    for (uint32 pixel : pixels)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            bytes.push_back(static_cast<uint8>(pixel >> shift));
        }
    }
    return bytes;
}

// Copies the buffer into a vector so EXPECT_EQ can compare it with bytesOf(pixels) and print both
// sides on a mismatch.
std::vector<uint8> bytesOf(const qelMemoryBuffer& buffer)
{
    return std::vector<uint8>(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}
} // namespace

// For both kinds of menu: the menu count rises by one, the menu has no items, reading position 0
// fails and leaves the record alone, and destroying succeeds only the first time.
TEST(qelWin32PlatformTests, MenusAreMadeEmptyAndDestroyedOnce)
{
    struct Case
    {
        const char* name;
        HMENU (*make)();
    };
    const Case cases[] = {
        {"menu bar", &qelWin32Platform::createMenu},
        {"popup menu", &qelWin32Platform::createPopupMenu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The snapshot is taken inside the loop, so each case is checked against the counts at its
        // own start.
        const qeltest::Win32Counts start;
        const HMENU menu = c.make();
        ASSERT_NE(nullptr, menu);
        EXPECT_EQ(start.menus + 1, gdi::liveObjectCount(gdi::ObjectKind::Menu));
        EXPECT_EQ(0, qelWin32Platform::getMenuItemCount(menu));
        qelWin32MenuItem item = sentinelItem();
        EXPECT_FALSE(qelWin32Platform::getMenuItem(menu, 0, item));
        expectSameItem(sentinelItem(), item);
        EXPECT_TRUE(qelWin32Platform::destroyMenu(menu));
        // A second destroy is refused, and the destroyed handle then counts -1 items, as
        // BadMenusAreRefused expects of any bad handle.
        EXPECT_FALSE(qelWin32Platform::destroyMenu(menu));
        EXPECT_EQ(-1, qelWin32Platform::getMenuItemCount(menu));
        qeltest::expectCountsBackTo(start);
    }
}

// Seven items of different kinds are inserted by position 0 to 6, so each case's position is also
// its insertion index.
TEST(qelWin32PlatformTests, GetMenuItemReadsEveryField)
{
    const qeltest::Win32Counts start;
    const HMENU menu = qelWin32Platform::createPopupMenu();
    const HMENU subMenu = qelWin32Platform::createPopupMenu();
    const Handle bitmap = gdi::createBitmap(4, 4, 1, 32, nullptr);
    ASSERT_TRUE(menu != nullptr && subMenu != nullptr && bitmap != NULL_HANDLE);
    const Handle id = platformHandle(menu);
    // Zeroing first leaves every field outside fMask at 0; the mask selects text, bitmap, id and
    // state, and no type flags.
    ui::MenuItemInfo save;
    std::memset(&save, 0, sizeof(save));
    save.cbSize = ui::MENUITEMINFO_SIZE;
    save.fMask = ui::MIIM_STRING | ui::MIIM_BITMAP | ui::MIIM_ID | ui::MIIM_STATE;
    char saveText[] = "Save";
    save.dwTypeData = saveText;
    // The largest uint32 id checks that the id is read back whole.
    save.wID = 0xFFFFFFFFu;
    save.fState = ui::MFS_CHECKED;
    save.hbmpItem = bitmap;
    // Text of 1000 characters checks that long text is read back in full.
    const std::string longText(1000, 'L');
    ASSERT_TRUE(ui::insertMenu(id, 0, ui::MF_BYPOSITION | ui::MF_STRING, 7, "Open"));
    ASSERT_TRUE(ui::insertMenu(id, 1, ui::MF_BYPOSITION | ui::MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(ui::insertMenu(id, 2, ui::MF_BYPOSITION | ui::MF_GRAYED | ui::MF_CHECKED, 9, "Quit"));
    // For a popup item the id argument carries the submenu's handle, so the case for position 3
    // expects id 0 and that handle in subMenu.
    ASSERT_TRUE(ui::insertMenu(id, 3, ui::MF_BYPOSITION | ui::MF_POPUP, platformHandle(subMenu), "More"));
    ASSERT_TRUE(ui::insertMenuItem(id, 4, true, save));
    ASSERT_TRUE(ui::insertMenu(id, 5, ui::MF_BYPOSITION | ui::MF_STRING, 11, ""));
    ASSERT_TRUE(ui::insertMenu(id, 6, ui::MF_BYPOSITION | ui::MF_STRING, 12, longText.c_str()));
    // Seven inserts must give seven items before any item is read.
    ASSERT_EQ(7, qelWin32Platform::getMenuItemCount(menu));
    struct Case
    {
        const char* name;
        uint32 position;
        qelWin32MenuItem expected;
    };
    // A separator reads back with empty text and id 0, MF_GRAYED reads as disabled, and
    // MFS_CHECKED as checked. Only the item inserted with a MenuItemInfo carries a bitmap.
    const Case cases[] = {
        {"text item", 0, makeItem(false, false, false, 7, nullptr, "Open", nullptr)},
        {"separator", 1, makeItem(true, false, false, 0, nullptr, "", nullptr)},
        {"disabled and checked", 2, makeItem(false, true, true, 9, nullptr, "Quit", nullptr)},
        {"popup item", 3, makeItem(false, false, false, 0, subMenu, "More", nullptr)},
        {"text with a bitmap", 4,
         makeItem(false, false, true, 0xFFFFFFFFu, nullptr, "Save", win32Handle<HBITMAP>(bitmap))},
        {"empty text", 5, makeItem(false, false, false, 11, nullptr, "", nullptr)},
        {"long text", 6, makeItem(false, false, false, 12, nullptr, longText.c_str(), nullptr)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelWin32MenuItem item = sentinelItem();
        EXPECT_TRUE(qelWin32Platform::getMenuItem(menu, c.position, item));
        expectSameItem(c.expected, item);
    }
    qelWin32MenuItem item = sentinelItem();
    // Position 7 is one past the last item, so the read fails and the sentinel must stay as it
    // was.
    EXPECT_FALSE(qelWin32Platform::getMenuItem(menu, 7, item));
    expectSameItem(sentinelItem(), item);

    // The submenu goes with its menu; the bitmap stays its owner's.
    EXPECT_TRUE(qelWin32Platform::destroyMenu(menu));
    // The submenu counting -1 shows that destroying the menu also destroyed it; if it had
    // survived, expectCountsBackTo would report the menu count as well.
    EXPECT_EQ(-1, qelWin32Platform::getMenuItemCount(subMenu));
    // The bitmap outlives the menu, so the test deletes it itself, and deleting succeeds only
    // because it still exists.
    EXPECT_TRUE(qelWin32Platform::deleteBitmap(win32Handle<HBITMAP>(bitmap)));
    qeltest::expectCountsBackTo(start);
}

// A null handle, a live bitmap handle taken as a menu, and the largest pointer value must each be
// refused by counting, reading and destroying.
TEST(qelWin32PlatformTests, BadMenusAreRefused)
{
    const Handle bitmap = gdi::createBitmap(2, 2, 1, 32, nullptr);
    ASSERT_NE(NULL_HANDLE, bitmap);
    struct Case
    {
        const char* name;
        HMENU menu;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"a bitmap", win32Handle<HMENU>(bitmap)},
        {"beyond every id", reinterpret_cast<HMENU>(~std::uintptr_t(0))},
    };
    // The snapshot is taken after the bitmap is made, so the bitmap does not upset the comparison;
    // it is deleted only after the check.
    const qeltest::Win32Counts start;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(-1, qelWin32Platform::getMenuItemCount(c.menu));
        qelWin32MenuItem item = sentinelItem();
        EXPECT_FALSE(qelWin32Platform::getMenuItem(c.menu, 0, item));
        expectSameItem(sentinelItem(), item);
        EXPECT_FALSE(qelWin32Platform::destroyMenu(c.menu));
    }
    qeltest::expectCountsBackTo(start);
    EXPECT_TRUE(gdi::deleteObject(bitmap));
}

TEST(qelWin32PlatformTests, LoadIconMakesTheLargeOrSmallIconOfTheFile)
{
    qeltest::TempDir dir;
    // The 32 x 32 picture is read at full size for the large icon and halved to 16 x 16 for the
    // small one.
    const qeltest::IconPicture picture = qeltest::leftHalfTransparent(32, 32);
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("icon.ico"), qeltest::icoFile(picture)));
    // The path written by the test is converted with toLibraryPath before it is passed to
    // loadIcon.
    const std::string path = platform::fs::toLibraryPath(dir.file("icon.ico"));
    struct Case
    {
        const char* name;
        bool large;
        uint32 size;
    };
    const Case cases[] = {
        {"large", true, 32},
        {"small", false, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::Win32Counts start;
        const HICON icon = qelWin32Platform::loadIcon(path.c_str(), c.large);
        ASSERT_NE(nullptr, icon);
        EXPECT_EQ(start.icons + 1, gdi::liveObjectCount(gdi::ObjectKind::Icon));
        // Both sides must equal the size the case asks for, 32 or 16.
        const SIZE size = qelWin32Utils::getIconSize(icon);
        EXPECT_EQ(sint32(c.size), size.cx);
        EXPECT_EQ(sint32(c.size), size.cy);

        // The icon's colours are the file's, scaled by nearest neighbour; transparent pixels read 0
        // there, as the file has them, and white in the mask.
        gdi::IconInfo info{};
        // The colour and mask bitmaps this hands back are deleted below, and the count check at
        // the end shows they are objects the caller must free.
        ASSERT_TRUE(gdi::getIconInfo(platformHandle(icon), info));
        std::vector<uint32> colour;
        std::vector<uint32> mask;
        for (uint32 y = 0; y < c.size; ++y)
        {
            for (uint32 x = 0; x < c.size; ++x)
            {
                // Nearest neighbour: for the small icon x = 5 gives sx = 5 * 32 / 16 = 10, and
                // pixels with x below 8 map to source columns below 16, the transparent half.
                const uint32 sx = x * picture.width / c.size;
                const uint32 sy = y * picture.height / c.size;
                const bool transparent = picture.isTransparent(sx, sy);
                // Transparent pixels read 0 because icoFile wrote 0 for them.
                colour.push_back(transparent ? 0 : picture.colour[sy * picture.width + sx]);
                // 0x00FFFFFF becomes the bytes FF FF FF 00, which is white with alpha 0.
                mask.push_back(transparent ? 0x00FFFFFFu : 0);
            }
        }
        // The same buffer is reused for both reads, so each read must replace what the one before
        // left in it.
        qelMemoryBuffer bits;
        EXPECT_TRUE(qelWin32Platform::getBitmapBits(win32Handle<HBITMAP>(info.hbmColor), bits));
        EXPECT_EQ(bytesOf(colour), bytesOf(bits));
        EXPECT_TRUE(qelWin32Platform::getBitmapBits(win32Handle<HBITMAP>(info.hbmMask), bits));
        EXPECT_EQ(bytesOf(mask), bytesOf(bits));
        EXPECT_TRUE(qelWin32Platform::deleteBitmap(win32Handle<HBITMAP>(info.hbmColor)));
        EXPECT_TRUE(qelWin32Platform::deleteBitmap(win32Handle<HBITMAP>(info.hbmMask)));

        // The icon is destroyed once; the second attempt must fail.
        EXPECT_TRUE(qelWin32Platform::destroyIcon(icon));
        EXPECT_FALSE(qelWin32Platform::destroyIcon(icon));
        qeltest::expectCountsBackTo(start);
    }
}

// Five kinds of path with no usable icon behind them must give null for both sizes and leave every
// count unchanged.
TEST(qelWin32PlatformTests, LoadIconGivesNullWithoutAnIcon)
{
    qeltest::TempDir dir;
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("text.ico"), "not an icon at all"));
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("empty.ico"), ""));
    const std::string text = platform::fs::toLibraryPath(dir.file("text.ico"));
    const std::string empty = platform::fs::toLibraryPath(dir.file("empty.ico"));
    // missing.ico is never written, so the path names no file.
    const std::string missing = platform::fs::toLibraryPath(dir.file("missing.ico"));
    struct Case
    {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"null path", nullptr},
        {"empty path", ""},
        {"missing file", missing.c_str()},
        {"not an .ico file", text.c_str()},
        {"empty file", empty.c_str()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::Win32Counts start;
        EXPECT_EQ(nullptr, qelWin32Platform::loadIcon(c.path, true));
        EXPECT_EQ(nullptr, qelWin32Platform::loadIcon(c.path, false));
        qeltest::expectCountsBackTo(start);
    }
    // Destroying a null icon is refused.
    EXPECT_FALSE(qelWin32Platform::destroyIcon(nullptr));
}

TEST(qelWin32PlatformTests, BitmapsAreMeasuredReadTopRowFirstAndDeleted)
{
    const qeltest::Win32Counts start;
    // 3 x 2, every byte different, the top row first.
    const std::vector<uint32> pixels = {0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u, 0x11121314u, 0xFF161718u};
    // The arguments ask for 3 x 2 pixels, one plane and 32 bits per pixel, filled from pixels.
    const Handle bitmap = gdi::createBitmap(3, 2, 1, 32, pixels.data());
    ASSERT_NE(NULL_HANDLE, bitmap);
    const HBITMAP handle = win32Handle<HBITMAP>(bitmap);
    const SIZE size = qelWin32Platform::getBitmapSize(handle);
    EXPECT_EQ(3, size.cx);
    EXPECT_EQ(2, size.cy);
    qelMemoryBuffer bits;
    ASSERT_TRUE(qelWin32Platform::getBitmapBits(handle, bits));
    // The bytes come back in creation order, top row first and blue first, so the first pixel
    // reads 04 03 02 01 and the last keeps its alpha FF.
    EXPECT_EQ(bytesOf(pixels), bytesOf(bits));

    // Selected into a device context a bitmap cannot be deleted; let go, it can, once.
    const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
    ASSERT_NE(NULL_HANDLE, dc);
    // selectObject returns the object the DC held before, which is put back at the next step; that
    // call must return the bitmap.
    const Handle stock = gdi::selectObject(dc, bitmap);
    ASSERT_NE(NULL_HANDLE, stock);
    // While it is selected into the DC, deleting the bitmap is refused.
    EXPECT_FALSE(qelWin32Platform::deleteBitmap(handle));
    EXPECT_EQ(bitmap, gdi::selectObject(dc, stock));
    // The DC is deleted before the bitmap so that the DC count is back to its start.
    EXPECT_TRUE(gdi::deleteDC(dc));
    EXPECT_TRUE(qelWin32Platform::deleteBitmap(handle));
    EXPECT_FALSE(qelWin32Platform::deleteBitmap(handle));
    qeltest::expectCountsBackTo(start);
}

// A deleted bitmap, a live menu taken as a bitmap, null and the largest pointer value must all
// measure 0 x 0, read nothing and not delete.
TEST(qelWin32PlatformTests, BadBitmapsAreRefused)
{
    const Handle deleted = gdi::createBitmap(2, 2, 1, 32, nullptr);
    ASSERT_NE(NULL_HANDLE, deleted);
    ASSERT_TRUE(gdi::deleteObject(deleted));
    const Handle menu = ui::createPopupMenu();
    ASSERT_NE(NULL_HANDLE, menu);
    struct Case
    {
        const char* name;
        HBITMAP bitmap;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"deleted", win32Handle<HBITMAP>(deleted)},
        {"a menu", win32Handle<HBITMAP>(menu)},
        {"beyond every id", reinterpret_cast<HBITMAP>(~std::uintptr_t(0))},
    };
    // The snapshot comes after the setup objects are made, so only changes made by the calls under
    // test show up.
    const qeltest::Win32Counts start;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SIZE size = qelWin32Platform::getBitmapSize(c.bitmap);
        EXPECT_EQ(0, size.cx);
        EXPECT_EQ(0, size.cy);
        // The buffer starts with 8 bytes, so a size of 0 afterwards shows that a failed read
        // empties it.
        qelMemoryBuffer bits(8);
        EXPECT_FALSE(qelWin32Platform::getBitmapBits(c.bitmap, bits));
        EXPECT_EQ(0u, bits.getSize());
        EXPECT_FALSE(qelWin32Platform::deleteBitmap(c.bitmap));
    }
    qeltest::expectCountsBackTo(start);
    // The menu is destroyed only after the count check, since it is counted in the snapshot.
    EXPECT_TRUE(ui::destroyMenu(menu));
}
