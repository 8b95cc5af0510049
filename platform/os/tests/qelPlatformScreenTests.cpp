/*
 * Tests that platform::ui::getScreenSize reports 1024 by 768 until a size is set, gives back any
 * size set with both dimensions non-zero, and falls back to the default when either dimension is
 * 0. A second test has one thread flip between two sizes while the main thread reads, to check
 * that width and height always come from the same set call. Each test holds a ScreenReset so the
 * default is back in place for the next test.
 */
#include "qelPlatformUi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace QELLIB;

namespace
{
struct Size
{
    uint32 width;
    uint32 height;
};

Size screen()
{
    Size size{0, 0};
    platform::ui::getScreenSize(size.width, size.height);
    return size;
}

// Puts the default size back whatever a test set.
struct ScreenReset
{
    // Setting 0 by 0 is how the default is restored, as the cases below confirm.
    ~ScreenReset() { platform::ui::setScreenSize(0, 0); }
};
} // namespace

TEST(qelPlatformScreen, DefaultsTo1024By768UntilSet)
{
    ScreenReset reset;
    platform::ui::setScreenSize(0, 0);
    EXPECT_EQ(1024u, screen().width);
    EXPECT_EQ(768u, screen().height);
    struct Case
    {
        uint32 width, height;
        uint32 expectedWidth, expectedHeight;
    };
    // A zero in either dimension resets both to the default, so a half-set size is never reported;
    // the largest uint32 values are kept as given.
    const Case cases[] = {
        {800, 600, 800, 600},     {1, 1, 1, 1},        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {3840, 2160, 3840, 2160}, {0, 600, 1024, 768}, {800, 0, 1024, 768},
        {0, 0, 1024, 768},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        platform::ui::setScreenSize(c.width, c.height);
        EXPECT_EQ(c.expectedWidth, screen().width);
        EXPECT_EQ(c.expectedHeight, screen().height);
    }
}

TEST(qelPlatformScreen, ASizeIsReadWhole)
{
    ScreenReset reset;
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (int i = 0; i < 20000; ++i)
        {
            platform::ui::setScreenSize(i % 2 == 0 ? 640 : 1920, i % 2 == 0 ? 480 : 1080);
        }
        done = true;
    });
    int mixed = 0;
    int reads = 0;
    // The read count keeps the loop going even when the setter finishes before the first read.
    while (!done.load() || reads < 100)
    {
        const Size size = screen();
        // 1024 by 768 is also whole: reads made before the setter's first call see the default.
        const bool whole = (size.width == 640 && size.height == 480) || (size.width == 1920 && size.height == 1080) ||
                           (size.width == 1024 && size.height == 768);
        mixed += whole ? 0 : 1;
        ++reads;
    }
    setter.join();
    EXPECT_EQ(0, mixed);
}
