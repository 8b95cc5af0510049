#pragma once
// A body on a thread of its own. Still running 5 s after the test asks it to end (its destructor),
// it aborts the program: a lock that never frees fails the test instead of hanging the run.
//
//   qeltest::Worker other([&] { lock.enter(); lock.leave(); });
//   EXPECT_FALSE(other.doneWithin(100)); // still blocked

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qeltest
{
class Worker
{
public:
    explicit Worker(std::function<void()> body);
    ~Worker(); // waits up to 5 s for the body, then joins; aborts when it is stuck

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // True once the body has returned; waits at most ms milliseconds for it.
    bool doneWithin(int ms);

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mDone = false;
    std::thread mThread; // last: starts once everything it uses exists
};
} // namespace qeltest
