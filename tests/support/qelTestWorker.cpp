#include "qelTestWorker.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qeltest
{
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
    if (!doneWithin(5000))
    {
        std::fprintf(stderr, "a thread of the test is stuck\n");
        std::abort();
    }
    mThread.join();
}

bool Worker::doneWithin(int ms)
{
    std::unique_lock<std::mutex> hold(mLock);
    return mChanged.wait_for(hold, std::chrono::milliseconds(ms), [this] { return mDone; });
}
} // namespace qeltest
