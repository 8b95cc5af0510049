#pragma once
// A scope guard shared by the thread classes.

#include "qelBaseThread.h"

namespace QELLIB
{
namespace internal
{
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
