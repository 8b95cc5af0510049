#pragma once
// Shared by the heartbeat tests: a notifier that writes down the heartbeats of one test (their
// names begin with the test's own prefix) and waits for them with a deadline, and unique names.
// Header-only: every .cpp in this folder is a test source.

#include "qelEvent.h"
#include "qelEventNotifier.h"
#include "qelEventPublisher.h"
#include "qelEventTypes.h"
#include "qelHeartBeat.h"
#include "qelPlatformTime.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qeltest
{
// Several seconds: a loaded machine may be slow, and a pass comes every 50 ms.
const int kBeatBoundMs = 10000;

// A name no other beat of the program bears.
inline std::string uniqueBeatName(const std::string& what)
{
    static std::atomic<int> counter{0};
    return "qelTestBeat." + what + "." + std::to_string(++counter);
}

// One heartbeat as a notifier received it.
struct Beat
{
    std::string name;
    QELLIB::uint32 interval;
    QELLIB::uint32 tick;              // tick count at delivery
    const QELLIB::qelHeartBeat* beat; // only compared, never read after the delivery
};

// Registers itself at construction and unregisters at destruction. Records heartbeats whose name
// begins with prefix, then runs action (on the delivering thread, outside its own lock).
class BeatLog : public QELLIB::qelEventNotifier
{
public:
    explicit BeatLog(std::string prefix, bool registerNow = true) : mPrefix(std::move(prefix))
    {
        if (registerNow)
        {
            QELLIB::qelEventPublisher::getInstance().registerNotifier(this);
        }
    }
    ~BeatLog() override { QELLIB::qelEventPublisher::getInstance().unregisterNotifier(this); }
    BeatLog(const BeatLog&) = delete;
    BeatLog& operator=(const BeatLog&) = delete;

    void onEvent(QELLIB::qelEvent* event) override
    {
        if (event->getType() != static_cast<QELLIB::uint64>(QELLIB::qelEventTypes::HeartBeat))
        {
            return;
        }
        QELLIB::qelHeartBeat* beat = static_cast<QELLIB::qelHeartBeat*>(event);
        if (std::strncmp(beat->getName(), mPrefix.c_str(), mPrefix.size()) != 0)
        {
            return;
        }
        std::function<void(QELLIB::qelHeartBeat*)> act;
        {
            std::lock_guard<std::mutex> hold(mLock);
            mBeats.push_back({beat->getName(), beat->getInterval(), QELLIB::platform::time::getTickCount(), beat});
            mChanged.notify_all();
            act = mAction;
        }
        if (act)
        {
            act(beat);
        }
    }

    std::vector<Beat> beats()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mBeats;
    }

    size_t count()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mBeats.size();
    }

    // Deliveries of beats with that name (and interval, unless any).
    size_t countOf(const std::string& name, long interval = -1)
    {
        std::lock_guard<std::mutex> hold(mLock);
        return countLocked(name, interval);
    }

    // Waits until at least n deliveries of that name (and interval) are recorded; false after the
    // bound.
    bool waitFor(const std::string& name, size_t n, long interval = -1)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::milliseconds(kBeatBoundMs),
                                 [&] { return countLocked(name, interval) >= n; });
    }

    // Runs after each recording, on the delivering thread; empty: nothing.
    void setAction(std::function<void(QELLIB::qelHeartBeat*)> action)
    {
        std::lock_guard<std::mutex> hold(mLock);
        mAction = std::move(action);
    }

private:
    size_t countLocked(const std::string& name, long interval)
    {
        size_t n = 0;
        for (const Beat& b : mBeats)
        {
            if (b.name == name && (interval < 0 || static_cast<long>(b.interval) == interval))
            {
                ++n;
            }
        }
        return n;
    }

    std::string mPrefix;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<Beat> mBeats;
    std::function<void(QELLIB::qelHeartBeat*)> mAction;
};

// Moves the tick count to a chosen value for one scope (offset seam), and back.
class TickAt
{
public:
    TickAt() = default;
    ~TickAt() { QELLIB::platform::time::setTickCountOffset(0); }
    TickAt(const TickAt&) = delete;
    TickAt& operator=(const TickAt&) = delete;

    // From now on the tick count reads about value (and runs on from there).
    void set(QELLIB::uint32 value)
    {
        using namespace QELLIB::platform::time;
        const QELLIB::uint32 real = getTickCount() - getTickCountOffset();
        setTickCountOffset(value - real);
    }
};
} // namespace qeltest
