#pragma once
// A thread that runs its own body, thread(), at the raised priority THREAD_PRIORITY_HIGHEST (best
// effort: raising needs privilege, and a refused change is not reported), and lends its lock to
// derived classes. A second, smaller family beside qelThread; qelEventThread derives from it.
//
//     class Pump : public qelBaseThread
//     {
//     public:
//         ~Pump() override { stopThread(); } // the body uses mQueue: stop before it goes
//         void stopThread() override { mStop = true; qelBaseThread::stopThread(); }
//         bool isStopRequested() override { return mStop; }
//     protected:
//         void thread() override { while (!mStop) { lock(); ...mQueue...; unlock(); } }
//     private:
//         std::atomic<bool> mStop{false};
//         Queue mQueue;
//     };
//
// The caller's duties:
// - stopThread() only waits for the body and releases the thread; it does not ask the body to
//   end. A direct subclass's body ends by itself, or the subclass's stopThread tells it to first.
// - A derived class whose body uses the derived part stops the thread in its own destructor:
//   ~qelBaseThread stops it too, but only after the derived part is gone.
// - stopThread() and the destructor never run on the body's own thread: it would wait for itself.
// - stopThread() takes the thread out of the object before it waits, so a startThread() during a
//   pending stop starts a new body beside the old one.

#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
class QEL_API qelBaseThread
{
public:
    qelBaseThread();
    // qelBaseThread::stopThread(), then the lock goes.
    virtual ~qelBaseThread();

    qelBaseThread(const qelBaseThread&) = delete;
    qelBaseThread& operator=(const qelBaseThread&) = delete;

    // The object's re-entrant lock, for data that a derived class shares with its body.
    virtual void lock();
    virtual void unlock();
    // True while the object holds a thread, also after its body has returned.
    virtual bool isThreadStarted();
    // Starts the body on a new thread; false when the object holds a thread already (also one
    // whose body has returned) or the thread cannot be created.
    virtual bool startThread();
    // Waits for the body to return and releases the thread; returns at once when the object holds
    // none. Does not ask the body to end (see above).
    virtual void stopThread();

protected:
    // The body, on the object's thread.
    virtual void thread() = 0;

public:
    // What a stop request is is the subclass's to say.
    virtual bool isStopRequested() = 0;

private:
    static uint32 staticThreadFunc(void* object);

    class Impl;
    std::unique_ptr<Impl> mImpl; // the lock and the thread's handle
};
} // namespace QELLIB
