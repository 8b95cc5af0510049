#pragma once
// What the monitor tests share on top of the socket tests' support: notifiers that record what
// they get and let the test wait for it with a deadline, and monitors that count their passes.

#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketDataMonitor.h"
#include "qelSocketMonitor.h"
#include "qelSocketTcp.h"
#include "qelSocketTestSupport.h"
#include "qelTcpDataMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace montest
{
using namespace sockettest;
using QELLIB::net::qelSocketDataMonitor;
using QELLIB::net::qelSocketMonitor;
using QELLIB::net::tcp::qelTcpDataMonitor;

// A thread's line of /proc/self/task/<tid>/<file> that starts with key, without the key; empty
// when there is none (the thread is gone).
inline std::string taskField(const std::string& tid, const char* file, const std::string& key)
{
    std::ifstream in("/proc/self/task/" + tid + "/" + file);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.compare(0, key.size(), key) == 0)
        {
            return line.substr(key.size());
        }
    }
    return std::string();
}

// How often a thread of this process has blocked so far; -1 when it is gone. A thread asleep in
// one wait adds nothing.
inline long long voluntarySwitches(long long tid)
{
    const std::string value = taskField(std::to_string(tid), "status", "voluntary_ctxt_switches:");
    return value.empty() ? -1 : std::stoll(value);
}

typedef std::chrono::steady_clock Clock;

inline long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Records every delivery; an optional hook runs on the monitor's thread after the record is made.
class DataRecorder : public qelSocketDataMonitor::IDataNotifier
{
public:
    struct Delivery
    {
        qelSocket* socket;
        std::string bytes;
        std::string address;
        int port;
    };

    std::function<void(qelSocket*)> hook; // set before the monitor starts

    void onDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress& address,
                        int port) override
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mDeliveries.push_back(
                Delivery{socket, std::string(reinterpret_cast<char*>(data), length), text(address), port});
            mBytes += length;
        }
        mChanged.notify_all();
        if (hook)
        {
            hook(socket);
        }
    }

    bool waitForDeliveries(size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                 [&] { return mDeliveries.size() >= count; });
    }
    bool waitForBytes(size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return mBytes >= count; });
    }
    std::vector<Delivery> deliveries()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mDeliveries;
    }
    std::string bytes()
    {
        std::lock_guard<std::mutex> hold(mLock);
        std::string all;
        for (const Delivery& delivery : mDeliveries)
        {
            all += delivery.bytes;
        }
        return all;
    }
    size_t byteCount()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mBytes;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<Delivery> mDeliveries;
    size_t mBytes = 0;
};

// A monitor that counts its passes (each pass starts with onPreProcessor). It stops its thread
// in its own destructor, as every monitor class must: the steps use this class's member.
template <class Base>
class Counting : public Base
{
public:
    ~Counting() override { this->getThread()->stopThread(); }
    void onPreProcessor() override
    {
        mPasses.fetch_add(1);
        Base::onPreProcessor();
    }
    void onPostProcessor() override
    {
        Base::onPostProcessor();
        mFinished.fetch_add(1);
    }
    int passes() const { return mPasses.load(); }           // passes begun
    int finishedPasses() const { return mFinished.load(); } // passes whose three steps are done

private:
    std::atomic<int> mPasses{0};
    std::atomic<int> mFinished{0};
};

// Whether every pass the monitor has begun has finished, read in that order so that a pass
// beginning meanwhile counts as running. An idle monitor then makes no more passes.
template <class Base>
bool passesFinished(const Counting<Base>& monitor)
{
    const int finished = monitor.finishedPasses();
    return finished == monitor.passes();
}

// Records the connection notifications with the pass they came in; an optional hook runs on the
// monitor's thread for each.
class ConnectionRecorder : public qelTcpDataMonitor::IConnectionNotifier
{
public:
    struct Event
    {
        std::string name;
        qelSocketTcp* socket;
        int pass;
    };

    explicit ConnectionRecorder(const Counting<qelTcpDataMonitor>* monitor = nullptr) : mMonitor(monitor) {}

    std::function<void(const std::string&, qelSocketTcp*)> hook; // set before the monitor starts

    void onPeerDisconnected(qelSocketTcp* socket) override { record("peer", socket); }
    void onDisconnectedFromPeer(qelSocketTcp* socket) override { record("fromPeer", socket); }
    void onDisconnected(qelSocketTcp* socket) override { record("disconnected", socket); }

    bool waitForEvents(size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return mEvents.size() >= count; });
    }
    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mEvents;
    }
    std::string names()
    {
        std::lock_guard<std::mutex> hold(mLock);
        std::string all;
        for (const Event& event : mEvents)
        {
            all += (all.empty() ? "" : " ") + event.name;
        }
        return all;
    }

private:
    void record(const std::string& name, qelSocketTcp* socket)
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mEvents.push_back(Event{name, socket, mMonitor != nullptr ? mMonitor->passes() : 0});
        }
        mChanged.notify_all();
        if (hook)
        {
            hook(name, socket);
        }
    }

    const Counting<qelTcpDataMonitor>* mMonitor;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<Event> mEvents;
};

// Starts a monitor and, at the end of the scope, closes the socket that may block it (a
// listener's) and stops it, so a failed assertion never leaves a thread blocked in an accept.
class Running
{
public:
    Running(qelSocketMonitor& monitor, qelSocket* closeAtEnd = nullptr) : mMonitor(monitor), mSocket(closeAtEnd)
    {
        mStarted = monitor.getThread()->startThread();
    }
    ~Running()
    {
        if (mSocket != nullptr)
        {
            mSocket->close();
        }
        mMonitor.getThread()->stopThread();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    bool started() const { return mStarted; }

private:
    qelSocketMonitor& mMonitor;
    qelSocket* mSocket;
    bool mStarted;
};

// A thread that sends bytes over a connection until told to stop. Sends time out so that a full
// connection never keeps it from seeing the stop.
class Flood
{
public:
    explicit Flood(qelSocketTcp& socket) : mSocket(socket)
    {
        mSocket.setSendTimeout(40);
        mThread = std::thread([this] { body(); });
    }
    ~Flood()
    {
        mStop.store(true);
        mThread.join();
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    size_t sent() const { return mSent.load(); }

private:
    void body()
    {
        std::vector<unsigned char> chunk(1000, 0x5A);
        while (!mStop.load())
        {
            const int count = mSocket.writeData(chunk.data(), static_cast<int>(chunk.size()));
            if (count > 0)
            {
                mSent.fetch_add(static_cast<size_t>(count));
            }
        }
    }

    qelSocketTcp& mSocket;
    std::atomic<bool> mStop{false};
    std::atomic<size_t> mSent{0};
    std::thread mThread;
};
} // namespace montest
