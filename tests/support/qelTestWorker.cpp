#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qeltest
{
namespace
{
const int kFailAfterMs = 5000;
// Long enough for a slow body on a starved machine to end, short of the run's own time-out.
const int kGiveUpAfterMs = 60000;
} // namespace

Worker::Worker(std::function<void()> body)
{
    mThread = std::thread([this, body] {
        body();
        std::lock_guard<std::mutex> hold(mLock);
        mDone = true;
        mChanged.notify_all();
    });
}

Worker::~Worker()
{
    if (!doneWithin(kFailAfterMs))
    {
        ADD_FAILURE() << "a thread of the test was still running " << kFailAfterMs / 1000
                      << " s after the test asked it to end";
        if (!doneWithin(kGiveUpAfterMs))
        {
            // Neither detaching (the body would use freed state) nor waiting on is safe.
            std::fprintf(stderr, "a thread of the test is stuck; aborting\n");
            std::abort();
        }
    }
    mThread.join();
}

bool Worker::doneWithin(int ms)
{
    std::unique_lock<std::mutex> hold(mLock);
    return mChanged.wait_for(hold, std::chrono::milliseconds(ms), [this] { return mDone; });
}
} // namespace qeltest
