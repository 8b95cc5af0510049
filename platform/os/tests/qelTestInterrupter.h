#pragma once
// Test helper: interrupts one thread's system calls with a signal, over and over.

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace qeltest
{
inline void ignoreSignal(int)
{
}

// Interrupts one thread's system calls with a signal that has no SA_RESTART, over and over, so
// reads and writes end early (EINTR, or a short count when some bytes moved).
class Interrupter
{
public:
    explicit Interrupter(pthread_t target) : mTarget(target)
    {
        struct sigaction action = {};
        action.sa_handler = ignoreSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &mOld);
        mThread = std::thread([this] {
            while (!mStop.load())
            {
                pthread_kill(mTarget, SIGUSR1);
                struct timespec pause = {0, 20000};
                nanosleep(&pause, nullptr); // pacing, not waiting for anything
            }
        });
    }
    ~Interrupter()
    {
        mStop = true;
        mThread.join();
        sigaction(SIGUSR1, &mOld, nullptr);
    }

private:
    pthread_t mTarget;
    struct sigaction mOld = {};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};
} // namespace qeltest
