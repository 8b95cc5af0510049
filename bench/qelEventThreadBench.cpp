// One hand-off to an event thread and back: the caller triggers an event, onThreadEvent runs on
// the body's thread and signals the caller. Reference: the same two-thread hand-off on
// std::mutex and std::condition_variable. The way back is the same in both.
//
// The caller alternates two events: the body resets an event only after its onThreadEvent has
// returned, so the same event triggered again as soon as the reply comes could be absorbed by that
// reset, and the round would never end.

#include "qelEventThread.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace QELLIB;

namespace
{
// The way back: the worker's side reports one finished round.
class Reply
{
public:
    void signal()
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mDone = true;
        }
        mChanged.notify_one();
    }
    void await()
    {
        std::unique_lock<std::mutex> hold(mLock);
        mChanged.wait(hold, [this] { return mDone; });
        mDone = false;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mDone = false;
};

class Echo : public qelEventThread
{
public:
    static constexpr uint32 PING = 7;
    static constexpr uint32 PONG = 8;

    Echo()
    {
        createEvent(PING);
        createEvent(PONG);
    }
    ~Echo() override { stopThread(); }

    Reply reply;

protected:
    void onThreadEvent(uint32 eventId) override
    {
        if (eventId == PING || eventId == PONG)
        {
            reply.signal();
        }
    }
};

void EventThread_RoundTrip(benchmark::State& state)
{
    Echo echo;
    if (!echo.startThread())
    {
        state.SkipWithError("no thread");
        return;
    }
    bool ping = true;
    for (auto _ : state)
    {
        echo.triggerEvent(ping ? Echo::PING : Echo::PONG);
        echo.reply.await();
        ping = !ping;
    }
    echo.stopThread();
}
BENCHMARK(EventThread_RoundTrip)->UseRealTime();

void MutexCondition_RoundTrip(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable changed;
    bool request = false;
    bool stop = false;
    Reply reply;
    std::thread worker([&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;)
        {
            changed.wait(hold, [&] { return request || stop; });
            if (stop)
            {
                return;
            }
            request = false;
            reply.signal();
        }
    });
    for (auto _ : state)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            request = true;
        }
        changed.notify_one();
        reply.await();
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    changed.notify_one();
    worker.join();
}
BENCHMARK(MutexCondition_RoundTrip)->UseRealTime();
} // namespace

QEL_BENCH_TARGET("event thread round trip", "EventThread_RoundTrip/real_time", "MutexCondition_RoundTrip/real_time",
                 1.5);
