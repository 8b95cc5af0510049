/*
 * Implements a stopwatch that sums elapsed seconds from the platform tick count across stops and
 * pauses.
 */
#include "qelTimer.h"

#include "qelPlatformTime.h"

namespace QELLIB
{
qelTimer::qelTimer() : mPaused(false), mElapsed(0.0), mStartTick(0), mLastTick(0)
{
}

qelTimer::qelTimer(const qelTimer& other)
    : mPaused(other.mPaused), mElapsed(other.mElapsed), mStartTick(other.mStartTick), mLastTick(other.mLastTick)
{
}

qelTimer::~qelTimer()
{
}

qelTimer& qelTimer::operator=(const qelTimer& other)
{
    mPaused = other.mPaused;
    mElapsed = other.mElapsed;
    mStartTick = other.mStartTick;
    mLastTick = other.mLastTick;
    return *this;
}

void qelTimer::startTimer()
{
    mStartTick = platform::time::getTickCount();
    mElapsed = 0.0;
}

void qelTimer::stopTimer()
{
    mLastTick = platform::time::getTickCount();
    // Unsigned 32-bit difference: correct across one wrap of the tick count.
    const uint32 ticks = mLastTick - mStartTick;
    // Ticks are milliseconds, so 1500 ticks add 1.5 seconds.
    mElapsed += static_cast<double>(ticks) / 1000.0;
    // The next stop counts only from this tick, so no stretch is added twice.
    mStartTick = mLastTick;
}

void qelTimer::pauseTimer()
{
    mPaused = !mPaused;
    if (mPaused)
    {
        stopTimer();
    }
    else
    {
        // startTimer zeroes the elapsed seconds, so they are saved here and restored after it,
        // leaving only the paused stretch uncounted.
        const double elapsed = mElapsed;
        startTimer();
        mElapsed = elapsed;
    }
}

bool qelTimer::isPaused() const
{
    return mPaused;
}

double qelTimer::getTimer() const
{
    return mElapsed;
}
} // namespace QELLIB
