/*
 * Tests qelTimer against a clock that the fixture moves forward by shifting the platform
 * tick-count offset, so elapsed time is exact to the millisecond apart from the real time the test
 * itself takes. Each test drives startTimer, stopTimer and pauseTimer in a set order and reads
 * getTimer in seconds. The tests expect the count to move only on a stop or a pause, a start to
 * clear it, and a pause to leave the paused stretch out. A subclass counts the calls that reach
 * the virtual slots, and a last test pins the order of those slots.
 */
#include "qelPlatformTime.h"
#include "qelTestVirtualSlot.h"
#include "qelTimer.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace QELLIB;

namespace
{
// Real ticks go on during a test, a few milliseconds at most; the clock is moved forward through
// the tick offset instead of sleeping.
const double SLACK = 0.5;

// Saves the tick offset before each test and restores it after, so a test that jumps the clock,
// even to just before a wrap, leaves later tests on the real clock.
class qelTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { mOldOffset = platform::time::getTickCountOffset(); }
    void TearDown() override { platform::time::setTickCountOffset(mOldOffset); }
    // The uint32 addition wraps, which the wrap test uses to land just before the tick count
    // overflows.
    static void advance(uint32 ms) { platform::time::setTickCountOffset(platform::time::getTickCountOffset() + ms); }

private:
    uint32 mOldOffset = 0;
};

// The exact lower bound, a generous upper one.
::testing::AssertionResult aboutSeconds(double expected, double actual)
{
    // Accepts actual only in the range [expected, expected + SLACK). For expected 1.5 that is 1.5
    // up to but not including 2.0 s, because real time can only add to the advanced time.
    if (actual >= expected && actual < expected + SLACK)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " s, expected " << expected << " s (+" << SLACK << ")";
}

#define EXPECT_SECONDS(expected, actual) EXPECT_TRUE(aboutSeconds((expected), (actual)))

// Counts the calls that reach the virtual slots.
class CountingTimer : public qelTimer
{
public:
    void startTimer() override
    {
        // Counted before the base call, so calls made from inside pauseTimer are counted too.
        ++mStarts;
        qelTimer::startTimer();
    }
    void stopTimer() override
    {
        ++mStops;
        qelTimer::stopTimer();
    }
    int mStarts = 0;
    int mStops = 0;
};
} // namespace

TEST_F(qelTimerTest, NewTimerIsZeroAndRunning)
{
    const qelTimer timer;
    EXPECT_EQ(0.0, timer.getTimer());
    EXPECT_FALSE(timer.isPaused());
}

TEST_F(qelTimerTest, StopAddsTheStretchSinceStart)
{
    qelTimer timer;
    timer.startTimer();
    advance(1500);
    EXPECT_EQ(0.0, timer.getTimer()) << "nothing counts before a stop";
    timer.stopTimer();
    EXPECT_SECONDS(1.5, timer.getTimer());
}

TEST_F(qelTimerTest, EachStopAddsOnlyTheStretchSinceThePreviousOne)
{
    qelTimer timer;
    timer.startTimer();
    advance(1000);
    timer.stopTimer();
    EXPECT_SECONDS(1.0, timer.getTimer());
    advance(1000);
    timer.stopTimer();
    EXPECT_SECONDS(2.0, timer.getTimer());
    // A third stop with no advance adds only the few real milliseconds since the second one, which
    // stay within SLACK.
    timer.stopTimer();
    EXPECT_SECONDS(2.0, timer.getTimer());
}

TEST_F(qelTimerTest, StartClearsTheCountButNotThePause)
{
    qelTimer timer;
    timer.startTimer();
    advance(3000);
    timer.pauseTimer();
    ASSERT_TRUE(timer.isPaused());
    EXPECT_SECONDS(3.0, timer.getTimer());
    // A start while paused resets the count to zero, but the timer stays paused.
    timer.startTimer();
    EXPECT_EQ(0.0, timer.getTimer());
    EXPECT_TRUE(timer.isPaused());
}

TEST_F(qelTimerTest, PausedStretchIsLeftOut)
{
    qelTimer timer;
    timer.startTimer();
    advance(1000);
    timer.pauseTimer();
    EXPECT_TRUE(timer.isPaused());
    EXPECT_SECONDS(1.0, timer.getTimer());
    advance(60000);
    timer.pauseTimer();
    EXPECT_FALSE(timer.isPaused());
    EXPECT_SECONDS(1.0, timer.getTimer()) << "resuming keeps the count";
    advance(500);
    timer.stopTimer();
    EXPECT_SECONDS(1.5, timer.getTimer());
}

TEST_F(qelTimerTest, PauseReachesStartAndStopThroughTheirSlots)
{
    CountingTimer timer;
    // A running timer pauses through the stopTimer slot and resumes through the startTimer slot,
    // each once.
    timer.pauseTimer();
    EXPECT_EQ(0, timer.mStarts);
    EXPECT_EQ(1, timer.mStops);
    timer.pauseTimer();
    EXPECT_EQ(1, timer.mStarts);
    EXPECT_EQ(1, timer.mStops);
}

TEST_F(qelTimerTest, NeverStartedCountsFromTickZero)
{
    qelTimer timer;
    const uint32 before = platform::time::getTickCount();
    timer.stopTimer();
    const uint32 after = platform::time::getTickCount();
    // With no start the start tick is zero, so the stop adds the whole tick count: a tick count of
    // 12345 between the two reads gives about 12.345 s.
    EXPECT_GE(timer.getTimer(), before / 1000.0);
    EXPECT_LE(timer.getTimer(), after / 1000.0);
}

TEST_F(qelTimerTest, OneWrapOfTheTickCountIsHarmless)
{
    // Place the tick count 200 ms before its wrap, then run 1 s across it.
    const uint32 now = platform::time::getTickCount();
    // With now = 5000 the offset grows by 0xFFFFFFFF - 5200, putting the tick at 0xFFFFFFFF - 200.
    // The 1000 ms advance then wraps it to 799, below the 2000 checked next.
    advance(0xFFFFFFFFu - 200u - now);
    qelTimer timer;
    timer.startTimer();
    advance(1000);
    ASSERT_LT(platform::time::getTickCount(), 2000u) << "the count has wrapped";
    timer.stopTimer();
    EXPECT_SECONDS(1.0, timer.getTimer());
}

TEST_F(qelTimerTest, CopiesCarryAllFields)
{
    qelTimer timer;
    timer.startTimer();
    advance(2000);
    timer.pauseTimer();
    advance(1000);
    timer.pauseTimer();
    advance(1000);

    // The source has 2 s counted, a paused second left out and a further 1 s running since the
    // resume, so the copies show whether the count, the pause flag and the start tick all carry
    // over.
    qelTimer copy(timer);
    qelTimer assigned;
    qelTimer& result = (assigned = timer);
    EXPECT_EQ(&assigned, &result);
    for (qelTimer* t : {&timer, &copy, &assigned})
    {
        EXPECT_FALSE(t->isPaused());
        EXPECT_SECONDS(2.0, t->getTimer());
        t->stopTimer(); // counts from the copied start tick
        EXPECT_SECONDS(3.0, t->getTimer());
    }
}

TEST(qelTimerSlots, VirtualOperationsInOrder)
{
    using qeltest::slotOf;
    // Expects startTimer at slot 2 and each following operation one slot after the one before it.
    const std::ptrdiff_t slots[] = {slotOf(&qelTimer::startTimer), slotOf(&qelTimer::stopTimer),
                                    slotOf(&qelTimer::pauseTimer), slotOf(&qelTimer::isPaused),
                                    slotOf(&qelTimer::getTimer)};
    // The destructor takes the two slots before them.
    EXPECT_EQ(2, slots[0]);
    for (std::size_t i = 1; i < sizeof(slots) / sizeof(slots[0]); ++i)
    {
        EXPECT_EQ(slots[i - 1] + 1, slots[i]) << i;
    }
}
