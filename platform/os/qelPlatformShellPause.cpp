#include "qelPlatformShell.h"

#include "qelPlatformFs.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <termios.h>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace shell
{
namespace
{
// The settings to put back when a signal ends the process during the wait; only the handlers read
// them, and only while they are installed.
struct termios gSavedTerminal;

// Signals that end the process by default: while the terminal has no echo they put the settings
// back first, then end it as they would have.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr size_t ENDING_SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

void restoreAndEnd(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal); // blocked until this handler returns, then the default action
}

// Installs restoreAndEnd for the ending signals the program left at their default; the others
// keep the program's own handling. The destructor puts the replaced handlers back.
class EndingSignals
{
public:
    EndingSignals()
    {
        for (size_t i = 0; i < ENDING_SIGNAL_COUNT; ++i)
        {
            struct sigaction current = {};
            if (sigaction(ENDING_SIGNALS[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
                (current.sa_flags & SA_SIGINFO) != 0)
            {
                continue;
            }
            struct sigaction action = {};
            action.sa_handler = restoreAndEnd;
            sigemptyset(&action.sa_mask);
            mInstalled[i] = sigaction(ENDING_SIGNALS[i], &action, &mPrevious[i]) == 0;
        }
    }
    ~EndingSignals()
    {
        for (size_t i = 0; i < ENDING_SIGNAL_COUNT; ++i)
        {
            if (mInstalled[i])
            {
                sigaction(ENDING_SIGNALS[i], &mPrevious[i], nullptr);
            }
        }
    }
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

private:
    struct sigaction mPrevious[ENDING_SIGNAL_COUNT] = {};
    bool mInstalled[ENDING_SIGNAL_COUNT] = {};
};

// One key from the terminal on stdin: no line editing, no echo. Keys that send several bytes
// (arrows, function keys) arrive together and are taken whole, so none is left for the next
// reader. A signal the program handles ends the wait as a key would.
void waitForKey()
{
    struct termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
    {
        return;
    }
    gSavedTerminal = saved;
    EndingSignals signals;
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
    {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved); // a failure may follow a partial change
        return;
    }
    char key[16];
    const ssize_t got = read(STDIN_FILENO, key, sizeof key);
    (void)got; // a key, an end of input or an interruption: each ends the wait
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// Pauses of several threads would share the terminal's settings: one at a time.
std::mutex& pauseLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}
} // namespace

void pause()
{
    std::lock_guard<std::mutex> guard(pauseLock());
    const int error = errno;
    fs::StdFile& out = fs::StdFile::standardOutput();
    out.writeText("Press any key to continue . . . ");
    out.flush();
    if (isatty(STDIN_FILENO) == 1)
    {
        waitForKey();
    }
    out.writeText("\n");
    out.flush();
    errno = error; // nothing to report: isatty's answer on a pipe is not a failure
}
} // namespace shell
} // namespace platform
} // namespace QELLIB
