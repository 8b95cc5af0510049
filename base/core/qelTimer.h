#pragma once
// A stopwatch on the system's millisecond tick count that adds up elapsed seconds across stops
// and pauses.
//
// There is no running state: stopTimer and pauseTimer count from the start tick whenever they are
// called, and getTimer reports only what the last stop or resume left, never the stretch since
// then. A timer that was never started counts from tick 0, that is from the system's start. Tick
// differences are taken modulo 2^32, so one wrap of the tick count (about 49.7 days) is harmless.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelTimer
{
public:
    qelTimer();
    qelTimer(const qelTimer& other);
    virtual ~qelTimer();
    qelTimer& operator=(const qelTimer& other);

    // Start tick = now, elapsed = 0; the paused flag stays as it is.
    virtual void startTimer();
    // Adds the seconds since the start tick (or the previous stop) and restarts counting from now.
    virtual void stopTimer();
    // Toggles the paused flag. Pausing stops the timer; resuming restarts it and keeps what had
    // been counted, so the paused stretch is left out. Reaches startTimer and stopTimer through
    // their virtual slots.
    virtual void pauseTimer();
    virtual bool isPaused() const;
    // Seconds counted by the stops and pauses so far.
    virtual double getTimer() const;

private:
    bool mPaused;
    double mElapsed;
    uint32 mStartTick;
    uint32 mLastTick;
};
} // namespace QELLIB
