#pragma once
// A body on a thread of its own, joined by the destructor. A body still running 5 s after the test
// asks it to end fails the test, and the destructor goes on waiting: detached, the body would go
// on using the test's state after it is gone. Only a body still stuck a minute later (a lock that
// never frees) aborts the program, rather than hanging the run.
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
    ~Worker(); // joins; see above for a body that does not end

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
