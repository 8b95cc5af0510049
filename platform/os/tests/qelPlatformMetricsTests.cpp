/*
 * Checks the screen metrics and system colours that ui returns, each test walking a table of rows
 * and naming the failing row through SCOPED_TRACE. The metrics test sets a screen size for every
 * row and relies on a ScreenReset guard, so later tests see the default screen again; rows with 0,
 * 0 select that default.
 */
#include "qelPlatformUi.h"

#include <gtest/gtest.h>

#include <string>

using namespace QELLIB;
using namespace QELLIB::platform;

namespace
{
// Puts the default screen back whatever a test set.
struct ScreenReset
{
    // Runs when the test body ends, even after a failed EXPECT, so the size set by the last row
    // cannot leak into other tests.
    ~ScreenReset() { ui::setScreenSize(0, 0); }
};
} // namespace

TEST(qelPlatformMetrics, SystemMetrics)
{
    // Declared before the loop, so it is destroyed only after every row's setScreenSize call.
    ScreenReset reset;
    struct Case
    {
        const char* name;
        uint32 screenWidth, screenHeight; // 0, 0: the default screen
        sint32 index;
        sint32 value;
    };
    // Icon, small-icon and check-mark sizes do not follow the screen, as the 640 by 200 row for
    // SM_CXICON shows. Unknown indices give 0, whether they are negative, fall in a gap or lie far
    // past the known ones.
    const Case cases[] = {
        {"default screen width", 0, 0, ui::SM_CXSCREEN, sint32(ui::DEFAULT_SCREEN_WIDTH)},
        {"default screen height", 0, 0, ui::SM_CYSCREEN, sint32(ui::DEFAULT_SCREEN_HEIGHT)},
        {"set screen width", 640, 200, ui::SM_CXSCREEN, 640},
        {"set screen height", 640, 200, ui::SM_CYSCREEN, 200},
        {"icon width", 0, 0, ui::SM_CXICON, 32},
        {"icon height", 0, 0, ui::SM_CYICON, 32},
        {"small icon width", 0, 0, ui::SM_CXSMICON, 16},
        {"small icon height", 0, 0, ui::SM_CYSMICON, 16},
        {"check mark width", 0, 0, ui::SM_CXMENUCHECK, 16},
        {"check mark height", 0, 0, ui::SM_CYMENUCHECK, 16},
        {"icons whatever the screen", 640, 200, ui::SM_CXICON, 32},
        {"unknown index 2", 0, 0, 2, 0},
        {"unknown index -1", 0, 0, -1, 0},
        {"unknown index 1000", 0, 0, 1000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set on every row, including 0, 0 rows, so no row inherits the size left by the row
        // before it.
        ui::setScreenSize(c.screenWidth, c.screenHeight);
        EXPECT_EQ(c.value, ui::getSystemMetrics(c.index));
    }
}

TEST(qelPlatformMetrics, SystemColours)
{
    struct Case
    {
        const char* name;
        sint32 index;
        uint32 colour;
    };
    // Unknown indices give 0, the same value as the text colours, so those rows show only that the
    // call answers 0 for them.
    const Case cases[] = {
        {"menu", ui::COLOR_MENU, 0x00F0F0F0},
        {"window", ui::COLOR_WINDOW, 0x00FFFFFF},
        {"window text", ui::COLOR_WINDOWTEXT, 0},
        {"menu text", ui::COLOR_MENUTEXT, 0},
        {"unknown index -1", -1, 0},
        {"unknown index 999", 999, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.colour, ui::getSysColor(c.index));
    }
}
