// The network manager and the network log against what a caller would write without them: printf
// for the log, the re-entrant resolver functions for look-ups, and POCO's NetworkInterface::list and
// ICMPClient for the adapter list and the echo. POCO's DNS::hostByName is reported beside the look-up.

#include "qelIpAddress.h"
#include "qelNetLogger.h"
#include "qelNetManager.h"
#include "qelNetworkInterface.h"
#include "qelSocket.h"
#include "internal/qelBenchTargets.h"

#include <Poco/Net/DNS.h>
#include <Poco/Net/ICMPClient.h>
#include <Poco/Net/NetworkInterface.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace QELLIB;
using net::qelIpAddress;
using net::qelNetLogger;
using net::qelNetManager;
using net::qelNetworkInterface;
using net::qelSocket;

namespace
{
// 70 characters: "%s %d\n" with a four-digit number makes a line of 76 bytes.
const std::string& word70()
{
    // Built once and never destroyed before the run ends, so callers may keep its c_str() pointer
    // for the whole run.
    static const std::string word(70, 'w');
    return word;
}

// Standard output goes to /dev/null while the threads log; thread 0 sends it there before the
// timed loop (whose start all threads wait for) and brings it back after the loop's end.
class SilencedOutput
{
public:
    SilencedOutput()
    {
        // Both the C++ and the C buffers are flushed first, so text written earlier reaches the
        // real output and not /dev/null.
        std::cout.flush();
        std::fflush(stdout);
        // dup keeps a second descriptor to the real output for the destructor; dup2 redirects only
        // when both the copy and /dev/null opened, so on any failure output stays where it was.
        mSaved = ::dup(STDOUT_FILENO);
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (mSaved >= 0 && sink >= 0)
        {
            ::dup2(sink, STDOUT_FILENO);
        }
        // The sink is closed either way: after dup2, descriptor 1 holds its own reference to
        // /dev/null.
        if (sink >= 0)
        {
            ::close(sink);
        }
    }
    ~SilencedOutput()
    {
        // What the threads left buffered is flushed into /dev/null before the saved descriptor is
        // put back, so it never reaches the restored output.
        std::fflush(stdout);
        if (mSaved >= 0)
        {
            ::dup2(mSaved, STDOUT_FILENO);
            ::close(mSaved);
        }
    }
    SilencedOutput(const SilencedOutput&) = delete;
    SilencedOutput& operator=(const SilencedOutput&) = delete;

private:
    // -1 means no copy was saved, and the destructor then restores nothing.
    int mSaved = -1;
};

// Each thread starts at 1000 plus its index and steps by 8, wrapping to 1000 once it reaches 9990,
// so every number printed has four digits: thread 3 logs 1003, 1011, and so on.
template <class Print>
void logLines(benchmark::State& state, Print print)
{
    SilencedOutput* silenced = state.thread_index() == 0 ? new SilencedOutput : nullptr;
    const char* word = word70().c_str();
    int number = 1000 + state.thread_index();
    for (auto _ : state)
    {
        print(word, number);
        number = number >= 9990 ? 1000 : number + 8;
    }
    delete silenced;
}

void NetLogger_LogArgs(benchmark::State& state)
{
    // The same format, arguments and number of calls as the printf reference, so the difference is
    // logArgs' own work.
    logLines(state, [](const char* word, int number) { qelNetLogger::logArgs("%s %d\n", word, number); });
}
// Eight threads log at once, so contention on the shared output is part of what is measured.
BENCHMARK(NetLogger_LogArgs)->Threads(8);

void NetLogger_Printf(benchmark::State& state)
{
    logLines(state, [](const char* word, int number) { std::printf("%s %d\n", word, number); });
}
BENCHMARK(NetLogger_Printf)->Threads(8);

// The sockets' start-up for one benchmark.
class Started
{
public:
    // initializeSockets' result is kept so cleanupSockets runs only when start-up succeeded.
    Started() : mStarted(qelSocket::initializeSockets()) {}
    ~Started()
    {
        if (mStarted)
        {
            qelSocket::cleanupSockets();
        }
    }
    bool ok() const { return mStarted; }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

private:
    bool mStarted;
};

void NetManager_ResolveLocalhost(benchmark::State& state)
{
    Started started;
    qelNetManager& manager = qelNetManager::getInstance();
    // Checked once before timing: when start-up fails or localhost does not resolve to
    // LocalHostAddress, the run is skipped rather than timing a failing path.
    if (!started.ok() || manager.resolveHostName("localhost") != qelIpAddress::LocalHostAddress)
    {
        state.SkipWithError("localhost does not resolve");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.resolveHostName("localhost"));
    }
}
BENCHMARK(NetManager_ResolveLocalhost);

// The reference builds its hostent and buffer in each iteration, as a caller would, and copies out
// only a 4-byte address, which stays 0 on failure.
void Reference_GetHostByNameR(benchmark::State& state)
{
    for (auto _ : state)
    {
        hostent entry;
        hostent* result = nullptr;
        char buffer[2048];
        int error = 0;
        in_addr_t address = 0;
        // An h_length of 4 rules out any answer that is not IPv4 before 4 bytes are copied.
        if (::gethostbyname_r("localhost", &entry, buffer, sizeof(buffer), &result, &error) == 0 && result != nullptr &&
            result->h_length == 4 && result->h_addr_list[0] != nullptr)
        {
            std::memcpy(&address, result->h_addr_list[0], sizeof(address));
        }
        benchmark::DoNotOptimize(address);
    }
}
BENCHMARK(Reference_GetHostByNameR);

void Poco_DnsHostByName(benchmark::State& state)
{
    for (auto _ : state)
    {
        try
        {
            // POCO throws on a failed look-up; the first throw ends the run with an error rather
            // than timing the exception path.
            benchmark::DoNotOptimize(Poco::Net::DNS::hostByName("localhost"));
        }
        catch (...)
        {
            state.SkipWithError("localhost does not resolve");
            break;
        }
    }
}
BENCHMARK(Poco_DnsHostByName);

void NetManager_HostNameOfLoopback(benchmark::State& state)
{
    Started started;
    qelNetManager& manager = qelNetManager::getInstance();
    if (!started.ok() || manager.getHostName(qelIpAddress::LocalHostAddress).empty())
    {
        state.SkipWithError("127.0.0.1 has no name");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.getHostName(qelIpAddress::LocalHostAddress));
    }
}
BENCHMARK(NetManager_HostNameOfLoopback);

void Reference_GetHostByAddrR(benchmark::State& state)
{
    // in_addr holds the address in network byte order, hence htonl of INADDR_LOOPBACK.
    const in_addr loopback{htonl(INADDR_LOOPBACK)};
    for (auto _ : state)
    {
        hostent entry;
        hostent* result = nullptr;
        char buffer[2048];
        int error = 0;
        // The name is copied into a std::string in every iteration, so the reference pays for one
        // copy of the name too.
        std::string name;
        if (::gethostbyaddr_r(&loopback, sizeof(loopback), AF_INET, &entry, buffer, sizeof(buffer), &result, &error) ==
                0 &&
            result != nullptr)
        {
            name = result->h_name;
        }
        benchmark::DoNotOptimize(name);
    }
}
BENCHMARK(Reference_GetHostByAddrR);

void NetManager_GetInterfaces50(benchmark::State& state)
{
    Started started;
    qelNetManager& manager = qelNetManager::getInstance();
    // The 50 records are allocated once, outside the loop; each pass refills them and the count it
    // returns is kept alive, while a count of 0 before the loop skips the run.
    std::vector<qelNetworkInterface> records(50);
    if (!started.ok() || manager.getInterfaces(records.data(), 50) == 0)
    {
        state.SkipWithError("no adapter listed");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.getInterfaces(records.data(), 50));
    }
}
BENCHMARK(NetManager_GetInterfaces50);

void Poco_NetworkInterfaceList(benchmark::State& state)
{
    for (auto _ : state)
    {
        // list() returns a new collection each pass, so building it is part of the reference's
        // time.
        benchmark::DoNotOptimize(Poco::Net::NetworkInterface::list());
    }
}
BENCHMARK(Poco_NetworkInterfaceList);

void NetManager_PingLoopback(benchmark::State& state)
{
    qelNetManager& manager = qelNetManager::getInstance();
    qelNetManager::IP_ECHO_REPLY reply;
    // One ping before timing must succeed with Status 0; inside the loop only ping's boolean
    // result is checked.
    if (!manager.ping(qelIpAddress::LocalHostAddress, reply) || reply.Status != 0)
    {
        state.SkipWithError("no ICMP socket may be opened here");
        return;
    }
    for (auto _ : state)
    {
        if (!manager.ping(qelIpAddress::LocalHostAddress, reply))
        {
            state.SkipWithError("an echo got no reply");
            break;
        }
    }
}
// Real time, since each pass mostly waits for the echo reply rather than using the CPU.
BENCHMARK(NetManager_PingLoopback)->UseRealTime();

void Poco_IcmpClientPingIPv4(benchmark::State& state)
{
    constexpr int DATA_SIZE = 32; // as the manager's request
    try
    {
        // pingIPv4 with a repeat count of 1 returns the number of replies, so anything but 1
        // skips; any exception, such as one from opening a raw socket, lands in the catch below.
        if (Poco::Net::ICMPClient::pingIPv4("127.0.0.1", 1, DATA_SIZE) != 1)
        {
            state.SkipWithError("no echo reply");
            return;
        }
        for (auto _ : state)
        {
            if (Poco::Net::ICMPClient::pingIPv4("127.0.0.1", 1, DATA_SIZE) != 1)
            {
                state.SkipWithError("an echo got no reply");
                break;
            }
        }
    }
    catch (...)
    {
        state.SkipWithError("raw sockets are not permitted here");
    }
}
BENCHMARK(Poco_IcmpClientPingIPv4)->UseRealTime();
} // namespace

// The names carry the /threads:8 and /real_time suffixes that the registrations above add, and
// must match them exactly.
QEL_BENCH_TARGET("qelNetLogger::logArgs(\"%s %d\\n\") from 8 threads to /dev/null", "NetLogger_LogArgs/threads:8",
                 "NetLogger_Printf/threads:8", 1.3);
QEL_BENCH_TARGET("qelNetManager::resolveHostName(\"localhost\")", "NetManager_ResolveLocalhost",
                 "Reference_GetHostByNameR", 1.1);
QEL_BENCH_TARGET("qelNetManager::getHostName(127.0.0.1)", "NetManager_HostNameOfLoopback", "Reference_GetHostByAddrR",
                 1.1);
QEL_BENCH_TARGET("qelNetManager::getInterfaces, capacity 50, vs POCO's NetworkInterface::list",
                 "NetManager_GetInterfaces50", "Poco_NetworkInterfaceList", 1.0);
QEL_BENCH_TARGET("qelNetManager::ping(127.0.0.1) vs POCO's ICMPClient::pingIPv4, one request",
                 "NetManager_PingLoopback/real_time", "Poco_IcmpClientPingIPv4/real_time", 1.5);
