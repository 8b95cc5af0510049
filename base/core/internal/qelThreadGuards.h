#pragma once
// Scope guards shared by the thread classes.

#include "qelBaseThread.h"
#include "qelPlatformThread.h"

namespace QELLIB
{
namespace internal
{
// A destructor is noexcept: a forced end reaching one of its blocking calls would abort the
// process. While this lives the forced end waits; it acts at the next blocking call after.
class NotCancellable
{
public:
    NotCancellable() : mWas(platform::thread::setCancellable(false)) {}
    ~NotCancellable() { platform::thread::setCancellable(mWas); }
    NotCancellable(const NotCancellable&) = delete;
    NotCancellable& operator=(const NotCancellable&) = delete;

private:
    bool mWas;
};

// Holds a thread object's lock through its virtual lock() and unlock() for one scope.
class Held
{
public:
    explicit Held(qelBaseThread& thread) : mThread(thread) { mThread.lock(); }
    ~Held() { mThread.unlock(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    qelBaseThread& mThread;
};
} // namespace internal
} // namespace QELLIB
