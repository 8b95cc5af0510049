// Menu and icon utilities: captions of items read and set by position on a menu built through the
// platform, colours, icons turned into menu bitmaps (exact pixels, and every way of getting null
// with nothing left behind), icon sizes, and menu icons set from .ico files written by the test.

#include "qelIcon.h"
#include "qelMemoryBuffer.h"
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformGdi.h"
#include "qelPlatformMenu.h"
#include "qelPlatformUi.h"
#include "qelString.h"
#include "qelTestTempDir.h"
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
// Exercises the qelWin32Utils menu, colour and icon helpers against real platform objects, with
// one table-driven loop per test so each case is reported under its own trace name. Menus come
// from TestMenu, which appends one item per Position and is rebuilt whenever a case changes it,
// and readItem reads an item back through the platform, not through the code under test. Bitmaps
// are checked pixel by pixel with pixelsOf and expectMenuPixels against
// qeltest::expectedMenuPixel. Leaks are caught by taking a qeltest::Win32Counts before the call
// and passing it to expectCountsBackTo after every handle the test made has been freed. The
// 300-character caption still fits the 512-byte buffer readItem reads into.
const std::string LONG_CAPTION(300, 'x');

// Positions of the test menu's items.
enum Position : uint32
{
    OPEN = 0,      // "Open"
    SEPARATOR = 1, // a separator
    RECENT = 2,    // "Recent", opening a submenu
    EMPTY = 3,     // the empty caption
    SAVE = 4,      // "Save", with a bitmap beside it
    QUIT = 5,      // "Quit", disabled and checked
    LONG = 6,      // LONG_CAPTION
    // Equal to the number of items, so it is both the first invalid position and the count that
    // getMenuItemCount must report for a complete menu.
    PAST_END = 7,
};

// Turns a library Handle into the native handle type H, so that objects made through the platform
// layer can be passed to qelWin32Utils, which takes native handles.
template <class H>
H win32Handle(Handle id)
{
    return win32::internal::toWin32Handle<H>(id);
}

// The record is zeroed so that every field outside the mask is null or zero, and cbSize is set
// before any get or set call. A record with only MIIM_BITMAP therefore carries a null hbmpItem,
// which detaches an item's bitmap.
ui::MenuItemInfo itemRecord(uint32 mask)
{
    ui::MenuItemInfo info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = ui::MENUITEMINFO_SIZE;
    info.fMask = mask;
    return info;
}

// A popup menu holding one item per Position, built through the platform, destroyed with its
// submenu and the Save item's bitmap at the end.
class TestMenu
{
public:
    // Each item is inserted at the position equal to the count so far, so the menu ends up in
    // Position order. The && chain stops at the first failure, leaving mBuilt false and skipping
    // the later inserts. The final count check makes sure that no insert silently went somewhere
    // else.
    TestMenu()
    {
        mMenu = ui::createPopupMenu();
        mSubMenu = ui::createPopupMenu();
        // 4 x 4 pixels, one plane, 32 bits per pixel, with no initial bits.
        mBitmap = gdi::createBitmap(4, 4, 1, 32, nullptr);
        const uint32 byPosition = ui::MF_BYPOSITION;
        // Save goes in through a record, so that one item carries the text, the id 40 and a bitmap
        // beside it. saveText is a writable array because dwTypeData is a non-const pointer. Later
        // reads still find "Save" after the constructor returns, so the menu holds its own copy of
        // the text.
        ui::MenuItemInfo save = itemRecord(ui::MIIM_STRING | ui::MIIM_BITMAP | ui::MIIM_ID);
        char saveText[] = "Save";
        save.dwTypeData = saveText;
        save.wID = 40;
        save.hbmpItem = mBitmap;
        mBuilt = mMenu != NULL_HANDLE && mSubMenu != NULL_HANDLE && mBitmap != NULL_HANDLE &&
                 ui::insertMenu(mMenu, OPEN, byPosition | ui::MF_STRING, 10, "Open") &&
                 ui::insertMenu(mMenu, SEPARATOR, byPosition | ui::MF_SEPARATOR, 0, nullptr) &&
                 ui::insertMenu(mMenu, RECENT, byPosition | ui::MF_POPUP, mSubMenu, "Recent") &&
                 ui::insertMenu(mMenu, EMPTY, byPosition | ui::MF_STRING, 30, "") &&
                 ui::insertMenuItem(mMenu, SAVE, true, save) &&
                 ui::insertMenu(mMenu, QUIT, byPosition | ui::MF_GRAYED | ui::MF_CHECKED, 50, "Quit") &&
                 ui::insertMenu(mMenu, LONG, byPosition | ui::MF_STRING, 60, LONG_CAPTION.c_str()) &&
                 ui::getMenuItemCount(mMenu) == sint32(PAST_END);
    }
    // Destroying the top menu also destroys its attached submenu, so the submenu is destroyed on
    // its own only when the top menu was never created. Menus do not delete item bitmaps, so the
    // Save bitmap is always deleted separately.
    ~TestMenu()
    {
        if (mMenu != NULL_HANDLE)
        {
            EXPECT_TRUE(ui::destroyMenu(mMenu));
        }
        else if (mSubMenu != NULL_HANDLE)
        {
            EXPECT_TRUE(ui::destroyMenu(mSubMenu));
        }
        if (mBitmap != NULL_HANDLE)
        {
            EXPECT_TRUE(gdi::deleteObject(mBitmap));
        }
    }
    // Copying would destroy the same handles twice.
    TestMenu(const TestMenu&) = delete;
    TestMenu& operator=(const TestMenu&) = delete;

    // A menu that failed to build is still cleaned up by the destructor, so tests may ASSERT on
    // this and return early.
    bool built() const { return mBuilt; }
    // menu() gives the native handle the code under test takes, and id() gives the library handle
    // for ui:: and gdi:: calls.
    HMENU menu() const { return win32Handle<HMENU>(mMenu); }
    Handle id() const { return mMenu; }
    Handle saveBitmap() const { return mBitmap; }

private:
    Handle mMenu = NULL_HANDLE;
    Handle mSubMenu = NULL_HANDLE;
    Handle mBitmap = NULL_HANDLE;
    bool mBuilt = false;
};

// The item's text and type as the platform reports them.
struct ItemState
{
    // Holds what getMenuItemInfo returned; check it before trusting the other fields.
    bool read = false;
    uint32 type = 0;
    std::string text;
    Handle bitmap = NULL_HANDLE;
};

// Reads by position, which the true argument selects. cch is the full 512 bytes, so even
// LONG_CAPTION comes back whole, and text is copied up to the first zero byte. Type, text and
// bitmap are read in a single call.
ItemState readItem(Handle menu, uint32 position)
{
    ItemState state;
    char buffer[512] = {};
    ui::MenuItemInfo info = itemRecord(ui::MIIM_FTYPE | ui::MIIM_STRING | ui::MIIM_BITMAP);
    info.dwTypeData = buffer;
    info.cch = sizeof(buffer);
    state.read = ui::getMenuItemInfo(menu, position, true, info);
    state.type = info.fType;
    state.text = buffer;
    state.bitmap = info.hbmpItem;
    return state;
}

// The bitmap's pixels through the exported reader, after checking its size.
std::vector<qeltest::Pixel> pixelsOf(HBITMAP bitmap, sint32 width, sint32 height)
{
    // A size mismatch is reported but reading goes on. Only a failed read, or a byte count other
    // than width * height * 4, yields an empty vector. Callers take an empty vector as a failure
    // that has already been reported.
    const SIZE size = qelWin32Platform::getBitmapSize(bitmap);
    EXPECT_EQ(width, size.cx);
    EXPECT_EQ(height, size.cy);
    qelMemoryBuffer bits;
    std::vector<qeltest::Pixel> pixels;
    if (!qelWin32Platform::getBitmapBits(bitmap, bits) || bits.getSize() != uint32(width) * uint32(height) * 4)
    {
        ADD_FAILURE() << "the bitmap's bits cannot be read";
        return pixels;
    }
    // Each 4-byte group becomes one Pixel in memory order. As the red checks below show, that
    // order is blue, green, red, alpha, so opaque red is {0, 0, 255, 255}.
    for (uint32 i = 0; i < bits.getSize(); i += 4)
    {
        pixels.push_back(qeltest::Pixel{bits[i], bits[i + 1], bits[i + 2], bits[i + 3]});
    }
    return pixels;
}

// Every pixel of a menu bitmap made from the picture, stopping at the first difference.
void expectMenuPixels(HBITMAP bitmap, const qeltest::IconPicture& picture, uint32 width, uint32 height,
                      RGBQUAD background)
{
    // Returns quietly on a wrong size, because pixelsOf has already added a failure. Pixels are
    // indexed row-major as y * width + x, the same x and y that are handed to expectedMenuPixel.
    const std::vector<qeltest::Pixel> pixels = pixelsOf(bitmap, sint32(width), sint32(height));
    if (pixels.size() != size_t(width) * height)
    {
        return;
    }
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            const qeltest::Pixel expected = qeltest::expectedMenuPixel(picture, width, height, x, y, background);
            if (!(expected == pixels[y * width + x]))
            {
                ADD_FAILURE() << "pixel " << x << ", " << y << ": expected " << expected << ", got "
                              << pixels[y * width + x];
                // Only the first mismatch is reported, so a wrong bitmap yields one message
                // instead of one per pixel.
                return;
            }
        }
    }
}

// Fields are set in memory order: blue, green, red, reserved.
RGBQUAD quad(uint8 red, uint8 green, uint8 blue)
{
    RGBQUAD colour;
    colour.rgbBlue = blue;
    colour.rgbGreen = green;
    colour.rgbRed = red;
    colour.rgbReserved = 0x5A; // never kept: transparent pixels get alpha 0
    return colour;
}

const RGBQUAD RED = quad(255, 0, 0);

// The system menu colour in the form createMenuBitmap is expected to use for its background.
RGBQUAD menuBackground()
{
    return qelWin32Utils::toRGBQUAD(ui::getSysColor(ui::COLOR_MENU));
}

// The check-mark size that bitmaps from createMenuBitmap are expected to have.
uint32 menuCheckWidth()
{
    return uint32(ui::getSystemMetrics(ui::SM_CXMENUCHECK));
}

uint32 menuCheckHeight()
{
    return uint32(ui::getSystemMetrics(ui::SM_CYMENUCHECK));
}

// A folder holding .ico files, named by library path.
class IconFiles
{
public:
    // The library path of a new file holding bytes; empty when it cannot be written.
    std::string write(const std::string& name, const std::string& bytes)
    {
        // Fails when the temporary folder has no path or the write fails. The empty return value
        // makes the callers' ASSERT_FALSE(path.empty()) stop the test.
        if (mDir.path().empty() || !qeltest::writeFileBytes(mDir.file(name), bytes))
        {
            ADD_FAILURE() << "cannot write " << name;
            return std::string();
        }
        // Converted to the library's path form, which is what qelIcon is given.
        return platform::fs::toLibraryPath(mDir.file(name));
    }
    // Nothing in these tests writes missing.ico, so this path names a file that does not exist.
    std::string missing() const { return platform::fs::toLibraryPath(mDir.file("missing.ico")); }

private:
    qeltest::TempDir mDir;
};
} // namespace

// Every item with a caption counts as text: popup, empty, with a bitmap, disabled and checked. The
// separator and positions at or past the count do not, and 0xFFFFFFFF checks that no position
// wraps back onto a real item.
TEST(qelWin32UtilsTests, IsStringMenuIsTrueForPlainTextItemsOnly)
{
    TestMenu menu;
    ASSERT_TRUE(menu.built());
    struct Case
    {
        const char* name;
        uint32 position;
        bool expected;
    };
    const Case cases[] = {
        {"text item", OPEN, true},
        {"separator", SEPARATOR, false},
        {"popup item with a caption", RECENT, true},
        {"empty caption", EMPTY, true},
        {"text with a bitmap beside it", SAVE, true},
        {"disabled and checked", QUIT, true},
        {"past the last item", PAST_END, false},
        {"largest position", 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, qelWin32Utils::isStringMenu(menu.menu(), c.position));
    }
}

// On a false return the output keeps its "unchanged" value, and the 300-character caption checks
// that long captions are not cut short.
TEST(qelWin32UtilsTests, GetMenuTextReadsCaptionsOfTextItemsOnly)
{
    TestMenu menu;
    ASSERT_TRUE(menu.built());
    struct Case
    {
        const char* name;
        uint32 position;
        bool expected;
        std::string text; // the output afterwards
    };
    const Case cases[] = {
        {"text item", OPEN, true, "Open"},          {"separator", SEPARATOR, false, "unchanged"},
        {"popup item", RECENT, true, "Recent"},     {"empty caption", EMPTY, true, ""},
        {"text with a bitmap", SAVE, true, "Save"}, {"disabled and checked", QUIT, true, "Quit"},
        {"long caption", LONG, true, LONG_CAPTION}, {"past the last item", PAST_END, false, "unchanged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelString text("unchanged");
        EXPECT_EQ(c.expected, qelWin32Utils::getMenuText(menu.menu(), c.position, text));
        EXPECT_EQ(c.text, text.c_str());
    }
}

// Each case gets a fresh TestMenu, so a caption set in one case cannot show up in the next. The
// type, the text and the unchanged count show that only the caption changes and nothing is
// inserted. A separator is refused and keeps its type with no text.
TEST(qelWin32UtilsTests, SetMenuTextChangesTextItemsAndLeavesOthersAlone)
{
    struct Case
    {
        const char* name;
        uint32 position;
        const char* text;
        bool expected;
        uint32 type;       // the item's type afterwards
        const char* after; // the item's text afterwards
    };
    const Case cases[] = {
        {"text item", OPEN, "Close", true, ui::MFT_STRING, "Close"},
        {"to the empty caption", OPEN, "", true, ui::MFT_STRING, ""},
        {"null is the empty caption", OPEN, nullptr, true, ui::MFT_STRING, ""},
        {"from the empty caption", EMPTY, "Filled", true, ui::MFT_STRING, "Filled"},
        {"popup item", RECENT, "Older", true, ui::MFT_STRING, "Older"},
        {"longer than before", SAVE, "Save everything as", true, ui::MFT_STRING, "Save everything as"},
        {"separator", SEPARATOR, "Not me", false, ui::MFT_SEPARATOR, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestMenu menu;
        ASSERT_TRUE(menu.built());
        EXPECT_EQ(c.expected, qelWin32Utils::setMenuText(menu.menu(), c.position, c.text));
        const ItemState state = readItem(menu.id(), c.position);
        EXPECT_TRUE(state.read);
        EXPECT_EQ(c.type, state.type);
        EXPECT_EQ(std::string(c.after), state.text);
        EXPECT_EQ(sint32(PAST_END), ui::getMenuItemCount(menu.id()));
    }

    TestMenu menu;
    ASSERT_TRUE(menu.built());
    // A position one past the end is refused, not appended.
    EXPECT_FALSE(qelWin32Utils::setMenuText(menu.menu(), PAST_END, "Appended?"));
    EXPECT_EQ(sint32(PAST_END), ui::getMenuItemCount(menu.id()));
}

TEST(qelWin32UtilsTests, BadMenusAreRefused)
{
    // The menu is given an item before it is destroyed, so its handle was once a real, populated
    // menu.
    const Handle destroyed = ui::createPopupMenu();
    ASSERT_NE(NULL_HANDLE, destroyed);
    ASSERT_TRUE(ui::insertMenu(destroyed, 0, ui::MF_BYPOSITION | ui::MF_STRING, 1, "Gone"));
    ASSERT_TRUE(ui::destroyMenu(destroyed));
    // A live bitmap handle passed as a menu: a real object of the wrong kind.
    const Handle bitmap = gdi::createBitmap(2, 2, 1, 32, nullptr);
    ASSERT_NE(NULL_HANDLE, bitmap);
    struct Case
    {
        const char* name;
        HMENU menu;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"destroyed", win32Handle<HMENU>(destroyed)},
        {"a bitmap", win32Handle<HMENU>(bitmap)},
        {"beyond every id", reinterpret_cast<HMENU>(~std::uintptr_t(0))},
    };
    // Taken once, before the loop, so that none of the four calls leaves any object behind for any
    // bad menu. That includes setMenuIcon, given an icon file that cannot exist.
    const qeltest::Win32Counts start;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(qelWin32Utils::isStringMenu(c.menu, 0));
        qelString text("unchanged");
        EXPECT_FALSE(qelWin32Utils::getMenuText(c.menu, 0, text));
        EXPECT_STREQ("unchanged", text.c_str());
        EXPECT_FALSE(qelWin32Utils::setMenuText(c.menu, 0, "New"));
        EXPECT_FALSE(qelWin32Utils::setMenuIcon(c.menu, 0, qelIcon("C:\\no such folder\\none.ico")));
    }
    qeltest::expectCountsBackTo(start);
    // Deleted only after the counts check, which took this bitmap into account at the start.
    EXPECT_TRUE(gdi::deleteObject(bitmap));
}

// Input is laid out as 0x00BBGGRR. For 0x00336699 the low byte 0x99 becomes red, 0x66 green and
// 0x33 blue, any high byte such as 0xAB is dropped, and alpha is always 255.
TEST(qelWin32UtilsTests, ToRGBQUADSwapsRedAndBlueAndMakesItOpaque)
{
    struct Case
    {
        uint32 colour;
        uint8 red;
        uint8 green;
        uint8 blue;
    };
    const Case cases[] = {
        {0x00336699u, 0x99, 0x66, 0x33}, {0x00000000u, 0, 0, 0},          {0x00F0F0F0u, 0xF0, 0xF0, 0xF0},
        {0x000000FFu, 0xFF, 0, 0},       {0xAB123456u, 0x56, 0x34, 0x12}, // the high byte is not a colour
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        const RGBQUAD quad = qelWin32Utils::toRGBQUAD(c.colour);
        EXPECT_EQ(c.red, quad.rgbRed);
        EXPECT_EQ(c.green, quad.rgbGreen);
        EXPECT_EQ(c.blue, quad.rgbBlue);
        EXPECT_EQ(255, quad.rgbReserved);
    }
}

// Covers the same size, scaling up from 8 to 16, shrinking 32 x 32 to a non-square 16 x 8, a
// single pixel, and a monochrome icon.
TEST(qelWin32UtilsTests, CreateBitmapFromIconPutsTheBackgroundWhereTheIconIsTransparent)
{
    struct Case
    {
        const char* name;
        qeltest::IconPicture picture;
        uint32 width;
        uint32 height;
        RGBQUAD background;
    };
    const Case cases[] = {
        {"same size, red background", qeltest::leftHalfTransparent(16, 16), 16, 16, RED},
        {"stretched up", qeltest::leftHalfTransparent(8, 8), 16, 16, RED},
        {"shrunk, not square", qeltest::leftHalfTransparent(32, 32), 16, 8, quad(0x12, 0x34, 0x56)},
        {"one pixel", qeltest::leftHalfTransparent(4, 4), 1, 1, RED},
        {"monochrome icon", qeltest::monochromeLeftHalfTransparent(16, 16), 16, 16, RED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::Win32Counts start;
        const Handle icon = qeltest::makeIcon(c.picture);
        ASSERT_NE(NULL_HANDLE, icon);
        const HBITMAP bitmap =
            qelWin32Utils::createBitmapFromIcon(win32Handle<HICON>(icon), c.width, c.height, c.background);
        // EXPECT rather than ASSERT, so that the icon is still destroyed and the counts checked
        // when creation fails.
        EXPECT_NE(nullptr, bitmap);
        // Exactly one more live bitmap, with the device-context count unchanged, while the result
        // is still alive: any DC used for drawing has already been released.
        EXPECT_EQ(start.bitmaps + 1, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
        EXPECT_EQ(start.dcs, gdi::liveObjectCount(gdi::ObjectKind::DeviceContext));
        if (bitmap != nullptr)
        {
            expectMenuPixels(bitmap, c.picture, c.width, c.height, c.background);
            EXPECT_TRUE(qelWin32Platform::deleteBitmap(bitmap));
        }
        EXPECT_TRUE(gdi::destroyIcon(icon));
        // Once both the result and the icon are freed, every count is back at its starting value.
        qeltest::expectCountsBackTo(start);
    }
}

// With 16 columns, x = 0 to 7 is the transparent half and x = 8 onward the opaque half.
TEST(qelWin32UtilsTests, RedBackgroundFillsTheTransparentLeftHalfWithAlphaZero)
{
    // The pixels spelled out once: red with alpha 0 on the left, the icon's own colours opaque on
    // the right.
    const qeltest::IconPicture picture = qeltest::leftHalfTransparent(16, 16);
    const Handle icon = qeltest::makeIcon(picture);
    ASSERT_NE(NULL_HANDLE, icon);
    const HBITMAP bitmap = qelWin32Utils::createBitmapFromIcon(win32Handle<HICON>(icon), 16, 16, RED);
    ASSERT_NE(nullptr, bitmap);
    const std::vector<qeltest::Pixel> pixels = pixelsOf(bitmap, 16, 16);
    ASSERT_EQ(256u, pixels.size());
    // Index 15 * 16 + 7 is x = 7, y = 15, the last transparent column in the bottom row. Both
    // pixels hold red's bytes {0, 0, 255} with alpha 0, not the 0x5A put into RED.
    EXPECT_EQ((qeltest::Pixel{0, 0, 255, 0}), pixels[0]);
    EXPECT_EQ((qeltest::Pixel{0, 0, 255, 0}), pixels[15 * 16 + 7]);
    // Pixel (8, 0) of leftHalfTransparent is 0xFF390203; (15, 15) is 0xFF6A4DE4.
    EXPECT_EQ((qeltest::Pixel{0x03, 0x02, 0x39, 255}), pixels[8]);
    EXPECT_EQ((qeltest::Pixel{0xE4, 0x4D, 0x6A, 255}), pixels[15 * 16 + 15]);
    EXPECT_TRUE(qelWin32Platform::deleteBitmap(bitmap));
    EXPECT_TRUE(gdi::destroyIcon(icon));
}

// Each refusal must return null and leave every count where it was. The size cases aim at the byte
// count width * height * 4. 32768 * 16384 * 4 is 2^31. 0x20000001 * 4 is 0x80000004. 65536 * 16384
// * 4 wraps 32 bits to 0, and 65536 * 65536 pixels wraps to 0 before the factor of 4.
TEST(qelWin32UtilsTests, CreateBitmapFromIconGivesNullAndLeavesNothingBehind)
{
    const Handle live = qeltest::makeIcon(qeltest::leftHalfTransparent(16, 16));
    ASSERT_NE(NULL_HANDLE, live);
    const Handle destroyed = qeltest::makeIcon(qeltest::leftHalfTransparent(16, 16));
    ASSERT_NE(NULL_HANDLE, destroyed);
    ASSERT_TRUE(gdi::destroyIcon(destroyed));
    // A bitmap handed over where an icon is expected.
    const Handle bitmap = gdi::createBitmap(2, 2, 1, 32, nullptr);
    ASSERT_NE(NULL_HANDLE, bitmap);
    struct Case
    {
        const char* name;
        HICON icon;
        uint32 width;
        uint32 height;
    };
    const Case cases[] = {
        {"width 0", win32Handle<HICON>(live), 0, 16},
        {"height 0", win32Handle<HICON>(live), 16, 0},
        {"no pixels at all", win32Handle<HICON>(live), 0, 0},
        {"2^31 bytes", win32Handle<HICON>(live), 32768, 16384},
        {"4 bytes past 2^31 - 1", win32Handle<HICON>(live), 0x20000001u, 1},
        {"byte count wrapping 32 bits to 0", win32Handle<HICON>(live), 65536, 16384},
        {"pixel count wrapping 32 bits to 0", win32Handle<HICON>(live), 65536, 65536},
        {"largest sizes", win32Handle<HICON>(live), 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"null icon", nullptr, 16, 16},
        {"destroyed icon", win32Handle<HICON>(destroyed), 16, 16},
        {"a bitmap for an icon", win32Handle<HICON>(bitmap), 16, 16},
        {"beyond every id", reinterpret_cast<HICON>(~std::uintptr_t(0)), 16, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::Win32Counts start;
        // The snapshot is taken per case, so a leak is reported against the case that caused it.
        EXPECT_EQ(nullptr, qelWin32Utils::createBitmapFromIcon(c.icon, c.width, c.height, RED));
        qeltest::expectCountsBackTo(start);
    }
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::destroyIcon(live));
}

// The HICON overload draws at check-mark size on the system menu colour. Both metrics must be
// positive for the pixel comparison to mean anything.
TEST(qelWin32UtilsTests, CreateMenuBitmapUsesTheCheckMarkSizeAndTheMenuColour)
{
    ASSERT_GT(ui::getSystemMetrics(ui::SM_CXMENUCHECK), 0);
    ASSERT_GT(ui::getSystemMetrics(ui::SM_CYMENUCHECK), 0);
    const qeltest::Win32Counts start;
    const qeltest::IconPicture picture = qeltest::leftHalfTransparent(16, 16);
    const Handle icon = qeltest::makeIcon(picture);
    ASSERT_NE(NULL_HANDLE, icon);
    const HBITMAP bitmap = qelWin32Utils::createMenuBitmap(win32Handle<HICON>(icon));
    ASSERT_NE(nullptr, bitmap);
    expectMenuPixels(bitmap, picture, menuCheckWidth(), menuCheckHeight(), menuBackground());
    const std::vector<qeltest::Pixel> pixels = pixelsOf(bitmap, sint32(menuCheckWidth()), sint32(menuCheckHeight()));
    ASSERT_FALSE(pixels.empty());
    // Pixel 0 lies in the transparent half, so it gets the background's colour with alpha 0. The
    // 0xF0 grey is the system menu colour this check assumes.
    EXPECT_EQ((qeltest::Pixel{0xF0, 0xF0, 0xF0, 0}), pixels[0]); // the menu's grey, transparent
    EXPECT_TRUE(qelWin32Platform::deleteBitmap(bitmap));
    // The cast selects the HICON overload over the qelIcon one.
    EXPECT_EQ(nullptr, qelWin32Utils::createMenuBitmap(static_cast<HICON>(nullptr)));
    EXPECT_TRUE(gdi::destroyIcon(icon));
    qeltest::expectCountsBackTo(start);
}

// Results follow the mask bitmap. A monochrome icon's mask holds the AND and XOR halves stacked,
// so 16 x 16 reports a height of 32. A null or destroyed icon gives 0 x 0.
TEST(qelWin32UtilsTests, GetIconSizeIsTheSizeOfTheMask)
{
    const Handle destroyed = qeltest::makeIcon(qeltest::leftHalfTransparent(8, 8));
    ASSERT_NE(NULL_HANDLE, destroyed);
    ASSERT_TRUE(gdi::destroyIcon(destroyed));
    struct Case
    {
        const char* name;
        qeltest::IconPicture picture; // width 0: no icon is made, the handle below is used
        HICON other;
        sint32 cx;
        sint32 cy;
    };
    const Case cases[] = {
        {"colour icon", qeltest::leftHalfTransparent(16, 16), nullptr, 16, 16},
        {"not square", qeltest::leftHalfTransparent(32, 24), nullptr, 32, 24},
        {"monochrome icon: two masks", qeltest::monochromeLeftHalfTransparent(16, 16), nullptr, 16, 32},
        {"null icon", qeltest::IconPicture(), nullptr, 0, 0},
        {"destroyed icon", qeltest::IconPicture(), win32Handle<HICON>(destroyed), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::Win32Counts start;
        // A picture of width 0 makes no icon, and the case's own handle is used instead.
        const Handle made = c.picture.width != 0 ? qeltest::makeIcon(c.picture) : NULL_HANDLE;
        const HICON icon = made != NULL_HANDLE ? win32Handle<HICON>(made) : c.other;
        const SIZE size = qelWin32Utils::getIconSize(icon);
        EXPECT_EQ(c.cx, size.cx);
        EXPECT_EQ(c.cy, size.cy);
        if (made != NULL_HANDLE)
        {
            EXPECT_TRUE(gdi::destroyIcon(made));
        }
        qeltest::expectCountsBackTo(start);
    }
}

// qelIcon(path, 0) names the first icon in the file. Both a 16 and a 32 pixel entry must give the
// same check-size picture.
TEST(qelWin32UtilsTests, CreateMenuBitmapOfAnIconFileDrawsItsLargeIcon)
{
    IconFiles files;
    struct Case
    {
        const char* name;
        qeltest::IconPicture picture;
    };
    const Case cases[] = {
        {"16 x 16 entry", qeltest::leftHalfTransparent(16, 16)},
        {"32 x 32 entry", qeltest::leftHalfTransparent(32, 32)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same file name is written again in each case.
        const std::string path = files.write("icon.ico", qeltest::icoFile(c.picture));
        ASSERT_FALSE(path.empty());
        // Taken after the file is written, so only objects made by createMenuBitmap are counted.
        const qeltest::Win32Counts start;
        const HBITMAP bitmap = qelWin32Utils::createMenuBitmap(qelIcon(path.c_str(), 0));
        ASSERT_NE(nullptr, bitmap);
        // The large icon is the picture scaled to 32 x 32; drawn at 16 x 16 that is the picture again.
        expectMenuPixels(bitmap, c.picture, menuCheckWidth(), menuCheckHeight(), menuBackground());
        EXPECT_TRUE(qelWin32Platform::deleteBitmap(bitmap));
        qeltest::expectCountsBackTo(start);
    }
}

// Index 1 is already past the file's only icon, and 0xFFFF is the largest index. Text, empty
// content and an empty path must all give null and leave nothing behind.
TEST(qelWin32UtilsTests, CreateMenuBitmapOfAnIconFileGivesNullWithoutAnIcon)
{
    IconFiles files;
    const std::string icon = files.write("icon.ico", qeltest::icoFile(qeltest::leftHalfTransparent(16, 16)));
    const std::string text = files.write("text.ico", "not an icon at all");
    const std::string empty = files.write("empty.ico", "");
    ASSERT_FALSE(icon.empty() || text.empty() || empty.empty());
    struct Case
    {
        const char* name;
        std::string path;
        uint16 index;
    };
    const Case cases[] = {
        {"missing file", files.missing(), 0},
        {"index past the last icon", icon, 1},
        {"largest index", icon, 0xFFFF},
        {"not an .ico file", text, 0},
        {"empty file", empty, 0},
        {"empty path", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::Win32Counts start;
        EXPECT_EQ(nullptr, qelWin32Utils::createMenuBitmap(qelIcon(c.path.c_str(), c.index)));
        qeltest::expectCountsBackTo(start);
    }
}

// Setting an icon keeps the item's type and text and adds exactly one live bitmap, which is then
// checked pixel by pixel.
TEST(qelWin32UtilsTests, SetMenuIconGivesTheItemABitmapOfTheIcon)
{
    IconFiles files;
    const qeltest::IconPicture picture = qeltest::leftHalfTransparent(32, 32);
    const std::string path = files.write("icon.ico", qeltest::icoFile(picture));
    ASSERT_FALSE(path.empty());
    TestMenu menu;
    ASSERT_TRUE(menu.built());
    const qeltest::Win32Counts start;
    ASSERT_TRUE(qelWin32Utils::setMenuIcon(menu.menu(), OPEN, qelIcon(path.c_str())));
    const ItemState state = readItem(menu.id(), OPEN);
    ASSERT_TRUE(state.read);
    ASSERT_NE(NULL_HANDLE, state.bitmap);
    EXPECT_EQ(ui::MFT_STRING, state.type);
    EXPECT_EQ("Open", state.text);
    EXPECT_EQ(start.bitmaps + 1, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
    expectMenuPixels(win32Handle<HBITMAP>(state.bitmap), picture, menuCheckWidth(), menuCheckHeight(),
                     menuBackground());
    // The item's bitmap is the application's to delete.
    ui::MenuItemInfo none = itemRecord(ui::MIIM_BITMAP);
    // The record's zeroed hbmpItem detaches the bitmap first, so the menu never points at a
    // deleted bitmap. Only then are the counts back at their start.
    ASSERT_TRUE(ui::setMenuItemInfo(menu.id(), OPEN, true, none));
    EXPECT_TRUE(gdi::deleteObject(state.bitmap));
    qeltest::expectCountsBackTo(start);
}

TEST(qelWin32UtilsTests, SetMenuIconWithoutAnIconRemovesTheItemsBitmapWithoutDeletingIt)
{
    IconFiles files;
    TestMenu menu;
    ASSERT_TRUE(menu.built());
    // Confirms the item starts out holding TestMenu's own bitmap.
    ASSERT_EQ(menu.saveBitmap(), readItem(menu.id(), SAVE).bitmap);
    const qeltest::Win32Counts start;
    // A missing icon file still returns true: the item loses its bitmap but keeps its caption. The
    // old bitmap is left for the TestMenu destructor to delete.
    EXPECT_TRUE(qelWin32Utils::setMenuIcon(menu.menu(), SAVE, qelIcon(files.missing().c_str())));
    const ItemState state = readItem(menu.id(), SAVE);
    EXPECT_EQ(NULL_HANDLE, state.bitmap);
    EXPECT_EQ("Save", state.text);
    qeltest::expectCountsBackTo(start); // the old bitmap lives on, its owner deletes it
}

// Here the icon loads, so a bitmap is made before the item fails. Counts back at their start show
// that the bitmap is deleted again on each failing path.
TEST(qelWin32UtilsTests, SetMenuIconDeletesItsBitmapWhenTheItemCannotBeSet)
{
    IconFiles files;
    const std::string path = files.write("icon.ico", qeltest::icoFile(qeltest::leftHalfTransparent(16, 16)));
    ASSERT_FALSE(path.empty());
    TestMenu menu;
    ASSERT_TRUE(menu.built());
    const Handle destroyed = ui::createPopupMenu();
    ASSERT_NE(NULL_HANDLE, destroyed);
    ASSERT_TRUE(ui::insertMenu(destroyed, 0, ui::MF_BYPOSITION | ui::MF_STRING, 1, "Gone"));
    // Destroyed after it was given an item, so its handle was once a real, populated menu.
    ASSERT_TRUE(ui::destroyMenu(destroyed));
    struct Case
    {
        const char* name;
        HMENU menu;
        uint32 position;
    };
    const Case cases[] = {
        {"past the last item", menu.menu(), PAST_END},
        {"largest position", menu.menu(), 0xFFFFFFFFu},
        {"null menu", nullptr, 0},
        {"destroyed menu", win32Handle<HMENU>(destroyed), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::Win32Counts start;
        EXPECT_FALSE(qelWin32Utils::setMenuIcon(c.menu, c.position, qelIcon(path.c_str())));
        qeltest::expectCountsBackTo(start);
    }
    // No failing case appended an item to the live menu.
    EXPECT_EQ(sint32(PAST_END), ui::getMenuItemCount(menu.id()));
}
