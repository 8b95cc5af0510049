/*
 * Exercises the socket monitors through their public setters and running threads: plain accessors
 * and automatic log names, the pointer list, the three-stage delegate, and a data monitor reading
 * real TCP and UDP pairs on the loopback. Each running test wires a socket, a recorder and
 * sometimes a log name into a monitor, starts its thread through a Running guard, and drives bytes
 * from the other end of the pair. It then waits with bounded polls for deliveries, passes or log
 * text before checking them. Log files are created in per-test temporary folders. The helpers in
 * the anonymous namespace read files, list folders, and put the current folder and umask back when
 * a test leaves, including after a failed assertion.
 */
#include "qelListTcpDataMonitorPtr.h"
#include "qelSocketDataMonitor.h"
#include "qelSocketDataMonitorDelegate.h"
#include "qelSocketMonitor.h"
#include "qelSocketMonitorTestSupport.h"
#include "qelTcpDataMonitor.h"
#include "qelTcpListener.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace montest;
using QELLIB::net::qelSocketDataMonitorDelegate;
using QELLIB::net::tcp::qelListTcpDataMonitorPtr;
using QELLIB::net::tcp::qelTcpListener;

namespace
{
// Returns the whole file, or the marker "<missing>" when it cannot be read; no expected log text
// equals that marker, so an absent log fails a comparison instead of passing as an empty one.
std::string fileText(const std::string& path)
{
    std::string bytes;
    return qeltest::readFileBytes(path, bytes) ? bytes : std::string("<missing>");
}

// Lists a folder without . and ..; a folder that cannot be opened gives an empty list, the same
// result as a folder with nothing in it.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(listing))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
            {
                names.push_back(name);
            }
        }
        ::closedir(listing);
    }
    return names;
}

// True whenever stat succeeds, so it holds for folders as well as files.
bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Runs the body in another current folder and comes back, also when an assertion fails.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::string& folder)
    {
        // getcwd with a null buffer and size 0 allocates the string, hence the free; if the call
        // fails, mPrevious stays empty, no change is made and the destructor has nothing to undo.
        char* here = ::getcwd(nullptr, 0);
        if (here != nullptr)
        {
            mPrevious = here;
            std::free(here);
        }
        // mChanged records that a return is owed; tests check changed() before relying on being in
        // the new folder.
        mChanged = !mPrevious.empty() && ::chdir(folder.c_str()) == 0;
    }
    ~CurrentFolder()
    {
        if (mChanged)
        {
            // A failed return to the previous folder is recorded as a test failure rather than
            // ignored.
            EXPECT_EQ(0, ::chdir(mPrevious.c_str()));
        }
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

    bool changed() const { return mChanged; }

private:
    std::string mPrevious;
    bool mChanged = false;
};

class UmaskGuard
{
public:
    // umask returns the mask it replaces, and the destructor restores it, so one test's mask does
    // not carry into the next.
    explicit UmaskGuard(mode_t mask) : mPrevious(::umask(mask)) {}
    ~UmaskGuard() { ::umask(mPrevious); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t mPrevious;
};

// Builds a string from byte values, so that bytes such as 0x00 can be placed inside a case.
std::string bytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
    {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// Empty fixtures: each group shares whatever SocketsTest provides, under a name of its own.
class SocketMonitorTest : public SocketsTest
{
};

class SocketDataMonitorTest : public SocketsTest
{
};

// A data monitor that reports to its own recorder. start() gives it the socket (and the log, when
// one is named) and runs it until the end of the scope.
template <class Monitor = qelSocketDataMonitor>
struct Watched
{
    // Declared before monitor and run, so it is destroyed after them; the monitor's thread may
    // report into it until run stops that thread.
    DataRecorder recorder;
    Monitor monitor;
    std::unique_ptr<Running> run; // last: stops the monitor before the rest goes

    // The socket, notifier and log are all set before the thread starts, so its first pass already
    // sees them; the result tells whether the thread came up.
    bool start(qelSocket* socket, const char* log = nullptr)
    {
        monitor.setSocket(socket);
        monitor.setDataNotifier(&recorder);
        if (log != nullptr)
        {
            monitor.setLogFilename(log);
        }
        run.reset(new Running(monitor));
        return run->started();
    }
};
} // namespace

TEST(qelSocketMonitorBasicsTest, StartsWithNothingSetAndAThreadNotStarted)
{
    qelSocketMonitor monitor;
    // The thread object exists from construction; only starting it waits for a call.
    ASSERT_NE(nullptr, monitor.getThread());
    EXPECT_FALSE(monitor.getThread()->isThreadStarted());
    EXPECT_EQ(nullptr, monitor.getSocket());
    EXPECT_STREQ("", monitor.getLogFilename());
    // The three steps of the base do nothing.
    monitor.onPreProcessor();
    monitor.onMainProcessor();
    monitor.onPostProcessor();

    // The name is stored as given, with no path handling; passing null clears it to the empty
    // string.
    monitor.setLogFilename("C:\\logs\\a.log");
    EXPECT_STREQ("C:\\logs\\a.log", monitor.getLogFilename());
    monitor.setLogFilename(nullptr);
    EXPECT_STREQ("", monitor.getLogFilename());

    qelSocketDataMonitor data;
    // Notifiers start null, so a fresh monitor reports to nobody until one is set.
    EXPECT_EQ(nullptr, data.getDataNotifier());
    DataRecorder recorder;
    data.setDataNotifier(&recorder);
    EXPECT_EQ(&recorder, data.getDataNotifier());

    qelTcpDataMonitor tcp;
    EXPECT_EQ(nullptr, tcp.getConnectionNotifier());
    ConnectionRecorder connections;
    tcp.setConnectionNotifier(&connections);
    EXPECT_EQ(&connections, tcp.getConnectionNotifier());

    qelTcpListener listener;
    EXPECT_EQ(nullptr, listener.getListenerNotifier());
}

TEST(qelSocketMonitorBasicsTest, AutomaticNamesFollowTheSequence)
{
    // Automatic names of both classes draw on one numbering sequence, so two names made in a row
    // differ by one.
    qelSocketMonitor first;
    qelSocketDataMonitor second;
    first.setLogFilenameAuto();
    second.setLogFilenameAuto();
    unsigned a = 0;
    unsigned b = 0;
    char tail = 0;
    // The scan only extracts the number; the exact name, zero-padded to three digits, is rebuilt
    // and compared below, e.g. number 7 must give SocketDataMonitor007.log.
    ASSERT_EQ(1, std::sscanf(first.getLogFilename(), "SocketDataMonitor%u.lo%c", &a, &tail) >= 1 ? 1 : 0);
    ASSERT_EQ(1, std::sscanf(second.getLogFilename(), "SocketDataMonitor%u.lo%c", &b, &tail) >= 1 ? 1 : 0);
    EXPECT_EQ(a + 1, b);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "SocketDataMonitor%03u.log", a);
    EXPECT_STREQ(expected, first.getLogFilename());
    std::snprintf(expected, sizeof(expected), "SocketDataMonitor%03u.log", b);
    EXPECT_STREQ(expected, second.getLogFilename());
}

TEST(qelSocketMonitorBasicsTest, PointerListHoldsMonitorsWithoutOwningThem)
{
    // The array owns the monitors; the list holds only their addresses, so clearing or copying the
    // list leaves the monitors alone.
    qelTcpDataMonitor monitors[3];
    qelListTcpDataMonitorPtr list;
    addOutOfOrderAndSort(list, monitors);
    // A copy compares equal to the original and keeps its three entries when the original is
    // cleared.
    qelListTcpDataMonitorPtr copy(list);
    EXPECT_TRUE(copy == list);
    list.clear();
    EXPECT_EQ(3u, copy.size());
}

// Each delegate records its calls into one shared trace.
namespace
{
// One object plays all three roles, so a single trace shows the order in which the delegate calls
// them.
class TraceDelegates : public qelSocketDataMonitorDelegate::IPreDelegate,
                       public qelSocketDataMonitor::IDataNotifier,
                       public qelSocketDataMonitorDelegate::IPostDelegate
{
public:
    std::vector<std::string> trace;

    void onPreDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress& address,
                           int port) override
    {
        note("pre", socket, data, length, address, port);
    }
    void onDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress& address,
                        int port) override
    {
        note("data", socket, data, length, address, port);
    }
    void onPostDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress& address,
                            int port) override
    {
        note("post", socket, data, length, address, port);
    }

private:
    // Each line is the role followed by the socket and data pointers, the length, the address text
    // and the port, so the test can check that every stage got the same arguments unchanged.
    void note(const char* who, qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress& address,
              int port)
    {
        char line[160];
        std::snprintf(line, sizeof(line), "%s %p %p %u %s %d", who, static_cast<void*>(socket),
                      static_cast<void*>(data), length, text(address).c_str(), port);
        trace.push_back(line);
    }
};
} // namespace

TEST(qelSocketDataMonitorDelegateTest, CallsPreDelegateThenDelegateThenPostSkippingNulls)
{
    struct Case
    {
        bool pre;
        bool data;
        bool post;
        const char* order;
    };
    // All eight on/off combinations; order lists the roles expected to run, in call order, with
    // absent stages skipped.
    const Case cases[] = {
        {true, true, true, "pre data post"}, {false, true, true, "data post"}, {true, false, true, "pre post"},
        {true, true, false, "pre data"},     {false, false, true, "post"},     {true, false, false, "pre"},
        {false, true, false, "data"},        {false, false, false, ""},
    };
    unsigned char bytes[3] = {1, 2, 3};
    qelSocket* socket = reinterpret_cast<qelSocket*>(&bytes[0]); // only passed on, never used
    const qelIpAddress address("10.1.2.3");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        TraceDelegates delegates;
        qelSocketDataMonitorDelegate delegate(c.pre ? &delegates : nullptr, c.data ? &delegates : nullptr,
                                              c.post ? &delegates : nullptr);
        // Called through the notifier interface, the way a data monitor calls it.
        qelSocketDataMonitor::IDataNotifier& notifier = delegate;
        notifier.onDataReceived(socket, bytes, 3, address, 4321);
        std::string order;
        char expectedTail[96];
        // Every trace line must be its role followed by exactly this tail.
        std::snprintf(expectedTail, sizeof(expectedTail), " %p %p 3 10.1.2.3 4321", static_cast<void*>(socket),
                      static_cast<void*>(bytes));
        for (const std::string& line : delegates.trace)
        {
            const std::string who = line.substr(0, line.find(' '));
            // Rebuilds the call order from the role at the start of each line, separated by
            // spaces; with no stages set there are no lines and the order stays empty.
            order += (order.empty() ? "" : " ") + who;
            EXPECT_EQ(who + expectedTail, line);
        }
        EXPECT_EQ(c.order, order);
    }
}

TEST(qelSocketDataMonitorDelegateTest, SettersReplaceEachDelegate)
{
    TraceDelegates first;
    TraceDelegates second;
    // A default-built delegate starts with no stage set.
    qelSocketDataMonitorDelegate delegate;
    EXPECT_EQ(nullptr, delegate.getPreDelegate());
    EXPECT_EQ(nullptr, delegate.getDelegate());
    EXPECT_EQ(nullptr, delegate.getPostDelegate());
    delegate.setPreDelegate(&first);
    delegate.setDelegate(&second);
    delegate.setPostDelegate(&first);
    EXPECT_EQ(&first, delegate.getPreDelegate());
    EXPECT_EQ(&second, delegate.getDelegate());
    EXPECT_EQ(&first, delegate.getPostDelegate());
    unsigned char byte = 7;
    // first is both the pre and the post delegate, so it records two lines, pre then post; second,
    // the main delegate, records one.
    delegate.onDataReceived(nullptr, &byte, 1, qelIpAddress::LocalHostAddress, 1);
    ASSERT_EQ(2u, first.trace.size());
    EXPECT_EQ("pre", first.trace[0].substr(0, 3));
    EXPECT_EQ("post", first.trace[1].substr(0, 4));
    ASSERT_EQ(1u, second.trace.size());
    EXPECT_EQ("data", second.trace[0].substr(0, 4));
}

TEST_F(SocketMonitorTest, MonitorWithoutUsableSocketEndsRightAfterStart)
{
    // A socket closed before use, so the monitor gets one that can no longer be read.
    qelSocketTcp closed;
    closed.close();
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<qelSocketMonitor>()> make;
    };
    // One factory per monitor class, each held through the base pointer, so every class is tried
    // with both a null and a closed socket.
    const std::vector<Case> cases = {
        {"monitor", [] { return std::unique_ptr<qelSocketMonitor>(new qelSocketMonitor); }},
        {"data monitor", [] { return std::unique_ptr<qelSocketMonitor>(new qelSocketDataMonitor); }},
        {"tcp data monitor", [] { return std::unique_ptr<qelSocketMonitor>(new qelTcpDataMonitor); }},
        {"listener", [] { return std::unique_ptr<qelSocketMonitor>(new qelTcpListener); }},
    };
    for (const Case& c : cases)
    {
        for (qelSocket* socket : {static_cast<qelSocket*>(nullptr), static_cast<qelSocket*>(&closed)})
        {
            SCOPED_TRACE(std::string(c.name) + (socket == nullptr ? ", null socket" : ", closed socket"));
            std::unique_ptr<qelSocketMonitor> monitor = c.make();
            monitor->setSocket(socket);
            // The thread must start, then end by itself, and still report afterwards that it was
            // started.
            ASSERT_TRUE(monitor->getThread()->startThread());
            EXPECT_TRUE(becomes([&] { return !monitor->getThread()->isRunning(); }));
            EXPECT_TRUE(monitor->getThread()->isThreadStarted());
        }
    }
}

TEST_F(SocketDataMonitorTest, DeliversTcpBytesWithThePeersAddress)
{
    TcpPair pair;
    ASSERT_TRUE(pair.open());
    Watched<> watched;
    ASSERT_TRUE(watched.start(pair.server.get()));
    ASSERT_TRUE(sendAll(pair.client, "hello"));
    ASSERT_TRUE(watched.recorder.waitForBytes(5));
    EXPECT_EQ("hello", watched.recorder.bytes());
    // Every delivery, however the stream was split, names the accepted socket and the client's
    // loopback address and port.
    for (const DataRecorder::Delivery& delivery : watched.recorder.deliveries())
    {
        EXPECT_EQ(pair.server.get(), delivery.socket);
        EXPECT_EQ("127.0.0.1", delivery.address);
        EXPECT_EQ(pair.client.getLocalPortNumber(), delivery.port);
    }
}

TEST_F(SocketDataMonitorTest, DeliversEachDatagramWithItsSender)
{
    UdpPair pair;
    ASSERT_TRUE(pair.open());
    Watched<> watched;
    ASSERT_TRUE(watched.start(&pair.receiver));
    // The 3000-byte datagram checks that a larger datagram also arrives whole, as a single
    // delivery.
    const std::vector<std::string> datagrams = {"one", "two", std::string(3000, 'x'), "four"};
    for (const std::string& datagram : datagrams)
    {
        ASSERT_TRUE(pair.sendWhole(datagram));
    }
    // One delivery per datagram, in sending order, each naming the sender's port.
    ASSERT_TRUE(watched.recorder.waitForDeliveries(datagrams.size()));
    const std::vector<DataRecorder::Delivery> deliveries = watched.recorder.deliveries();
    ASSERT_EQ(datagrams.size(), deliveries.size());
    for (size_t i = 0; i < datagrams.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(datagrams[i], deliveries[i].bytes);
        EXPECT_EQ(&pair.receiver, deliveries[i].socket);
        EXPECT_EQ("127.0.0.1", deliveries[i].address);
        EXPECT_EQ(pair.sender.getLocalPortNumber(), deliveries[i].port);
    }
}

TEST_F(SocketDataMonitorTest, ReadsAtMost102400BytesPerDelivery)
{
    TcpPair pair;
    ASSERT_TRUE(pair.open(1 << 20));
    const size_t total = 400000;
    std::string sent(total, '\0');
    // The pattern repeats every 251 bytes, out of step with the read size, so a lost or repeated
    // chunk changes the final comparison.
    for (size_t i = 0; i < total; ++i)
    {
        sent[i] = static_cast<char>(i % 251);
    }
    // The writer has its own thread because 400000 bytes need not fit the socket buffers before
    // the monitor starts reading.
    std::thread writer([&] { sendAll(pair.client, sent); });
    // Let more than one read's worth pile up before the monitor starts.
    EXPECT_TRUE(becomes([&] { return pair.server->getPendingReadBufferSize() > 102400; }));
    DataRecorder recorder;
    qelSocketDataMonitor monitor;
    monitor.setSocket(pair.server.get());
    monitor.setDataNotifier(&recorder);
    {
        // Running stops the monitor when this block ends, before the writer is joined and the
        // deliveries are read.
        Running run(monitor);
        EXPECT_TRUE(recorder.waitForBytes(total, 10000));
    }
    writer.join();
    const std::vector<DataRecorder::Delivery> deliveries = recorder.deliveries();
    size_t largest = 0;
    for (const DataRecorder::Delivery& delivery : deliveries)
    {
        EXPECT_LE(delivery.bytes.size(), 102400u);
        largest = std::max(largest, delivery.bytes.size());
    }
    // With more than 102400 bytes waiting, at least one read is filled to the cap; 400000 bytes at
    // that cap need at least four deliveries, since 3 × 102400 = 307200 < 400000.
    EXPECT_EQ(102400u, largest);
    EXPECT_GE(deliveries.size(), 4u);
    EXPECT_TRUE(recorder.bytes() == sent);
}

TEST_F(SocketDataMonitorTest, WithoutNotifierDropsBytesAndLogsNothing)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    TcpPair pair;
    ASSERT_TRUE(pair.open());
    DataRecorder recorder; // set only later, but it must outlive the running monitor
    // The Counting wrapper is what lets passesFinished tell, below, when the monitor's passes are
    // over.
    Counting<qelSocketDataMonitor> monitor;
    monitor.setSocket(pair.server.get());
    // The log is named before the start, so it is opened even though no notifier is set.
    monitor.setLogFilename(dir.file("drop.log").c_str());
    Running run(monitor);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(sendAll(pair.client, "dropped"));
    // The monitor reads the bytes (nothing stays pending) and the log is open but empty. The pass
    // that read them must be over before a notifier is set.
    // No pass is under way once every pass begun has finished; those after it find nothing to read.
    EXPECT_TRUE(becomes([&] { return pair.server->getPendingReadBufferSize() == 0 && passesFinished(monitor); }));
    // The log exists although nothing was written to it: bytes with no notifier are not logged
    // either.
    EXPECT_TRUE(fileExists(dir.file("drop.log")));
    EXPECT_EQ("", fileText(dir.file("drop.log")));
    // From here bytes are both delivered and logged; "dropped" does not appear in the log.
    monitor.setDataNotifier(&recorder);
    ASSERT_TRUE(sendAll(pair.client, "kept"));
    ASSERT_TRUE(recorder.waitForBytes(4));
    EXPECT_EQ("kept", recorder.bytes());
    // One line per delivery: the bytes in lower-case hex between angle brackets, a comma, the
    // bytes as text, then CRLF.
    EXPECT_EQ("<6b657074>, kept\r\n", fileText(dir.file("drop.log")));
}

TEST_F(SocketDataMonitorTest, LogLinesShowHexAndPrintableText)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case
    {
        std::string bytes;
        std::string line;
    };
    // Bytes 0x20 to 0x7E are written as themselves and every other byte, 0x7F and 0xFF included,
    // as a dot; the space in the first case stays a space.
    const std::vector<Case> cases = {
        {bytesOf({0x00, 0xFF, 0x20}), "<00ff20>, .. \r\n"},
        {bytesOf({0x41, 0x0D, 0x42}), "<410d42>, A.B\r\n"},
        {"Az~", "<417a7e>, Az~\r\n"},
        {bytesOf({0x7F, 0x0A, 0x09, 0x1F}), "<7f0a091f>, ....\r\n"},
    };
    UdpPair pair; // one datagram per read: one line per case
    ASSERT_TRUE(pair.open());
    Watched<> watched;
    ASSERT_TRUE(watched.start(&pair.receiver, dir.file("lines.log").c_str()));
    std::string expected;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].line);
        ASSERT_TRUE(pair.sendWhole(cases[i].bytes));
        ASSERT_TRUE(watched.recorder.waitForDeliveries(i + 1));
        expected += cases[i].line;
        // Flushed after every line: the file holds it as soon as the delivery is made.
        EXPECT_EQ(expected, fileText(dir.file("lines.log")));
    }
}

TEST_F(SocketDataMonitorTest, LogNameSetAfterStartTakesEffectAndAnOpenLogStays)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    TcpPair pair;
    ASSERT_TRUE(pair.open());
    Watched<> watched;
    ASSERT_TRUE(watched.start(pair.server.get()));
    ASSERT_TRUE(sendAll(pair.client, "a"));
    // Delivered while no log is named, so "a" is written nowhere.
    ASSERT_TRUE(watched.recorder.waitForDeliveries(1));

    // A name set on a running monitor is opened at a later pass; "b" is the first line of that
    // log.
    watched.monitor.setLogFilename(dir.file("first.log").c_str());
    ASSERT_TRUE(sendAll(pair.client, "b"));
    ASSERT_TRUE(watched.recorder.waitForDeliveries(2));
    EXPECT_EQ("<62>, b\r\n", fileText(dir.file("first.log")));

    // With a log already open, a new name is only stored: "c" still goes to first.log and
    // second.log is not created.
    watched.monitor.setLogFilename(dir.file("second.log").c_str());
    ASSERT_TRUE(sendAll(pair.client, "c"));
    ASSERT_TRUE(watched.recorder.waitForDeliveries(3));
    EXPECT_EQ("<62>, b\r\n<63>, c\r\n", fileText(dir.file("first.log")));
    EXPECT_FALSE(fileExists(dir.file("second.log")));
}

TEST_F(SocketDataMonitorTest, LogThatCannotBeOpenedIsRetried)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The folder does not exist yet, so the first attempts to open the log fail.
    const std::string folder = dir.file("later");
    const std::string log = folder + "/retried.log";
    TcpPair pair;
    ASSERT_TRUE(pair.open());
    Watched<> watched;
    ASSERT_TRUE(watched.start(pair.server.get(), log.c_str()));
    ASSERT_TRUE(sendAll(pair.client, "a"));
    ASSERT_TRUE(watched.recorder.waitForDeliveries(1));
    // A log that cannot be opened does not stop deliveries.
    EXPECT_FALSE(fileExists(log));

    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    EXPECT_TRUE(becomes([&] { return fileExists(log); })); // an idle pass opens it
    ASSERT_TRUE(sendAll(pair.client, "b"));
    ASSERT_TRUE(watched.recorder.waitForDeliveries(2));
    // Only "b" is logged; "a" arrived before the log could be opened.
    EXPECT_EQ("<62>, b\r\n", fileText(log));
}

TEST_F(SocketDataMonitorTest, EmptyNameNeverOpensAFileAndAutomaticNamesGoToTheCurrentFolder)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Automatic names carry no folder, so the test moves into the temporary folder to find the
    // file there and to see that nothing else is created.
    CurrentFolder here(dir.path());
    ASSERT_TRUE(here.changed());
    UdpPair pair;
    ASSERT_TRUE(pair.open());
    Watched<> watched;
    // An empty name counts as no log at all.
    ASSERT_TRUE(watched.start(&pair.receiver, ""));
    ASSERT_TRUE(pair.sendWhole("x"));
    ASSERT_TRUE(watched.recorder.waitForDeliveries(1));
    EXPECT_EQ(0u, entries(dir.path()).size()); // nothing was created in the current folder

    watched.monitor.setLogFilenameAuto();
    // The number comes from the shared sequence, so the name is read back instead of predicted.
    const std::string name = watched.monitor.getLogFilename();
    ASSERT_TRUE(pair.sendWhole("y"));
    ASSERT_TRUE(watched.recorder.waitForDeliveries(2));
    EXPECT_EQ("<79>, y\r\n", fileText(dir.file(name)));
}

TEST_F(SocketDataMonitorTest, LogIsOnlyTheOwnersWhateverTheUmask)
{
    // Both a zero mask and the common 022 are tried; getting 0600 under a zero mask shows that the
    // log is created without group or other rights, not merely narrowed by the mask.
    for (mode_t mask : {mode_t(0), mode_t(022)})
    {
        SCOPED_TRACE(mask);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        UmaskGuard umaskGuard(mask);
        UdpPair pair;
        ASSERT_TRUE(pair.open());
        Watched<> watched;
        ASSERT_TRUE(watched.start(&pair.receiver, dir.file("secret.log").c_str()));
        ASSERT_TRUE(pair.sendWhole("password"));
        ASSERT_TRUE(watched.recorder.waitForDeliveries(1));
        struct stat info;
        ASSERT_EQ(0, ::stat(dir.file("secret.log").c_str(), &info));
        EXPECT_EQ(0600u, info.st_mode & 0777u);
    }
}

TEST_F(SocketDataMonitorTest, BytesReachAnIdleMonitorWithoutWaitingOutThePause)
{
    // Twenty rounds of one byte sent as soon as the monitor has gone idle after the previous
    // delivery (a pass found nothing and set the 100 ms pause): a monitor that slept its pause out
    // would need at least 2 s.
    struct Case
    {
        const char* name;
        bool udp;
    };
    for (const Case& c : {Case{"tcp", false}, Case{"udp", true}})
    {
        SCOPED_TRACE(c.name);
        TcpPair tcp;
        UdpPair udp;
        ASSERT_TRUE(c.udp ? udp.open() : tcp.open());
        std::atomic<int> deliveryPass{0}; // outlives the monitor's thread
        Watched<Counting<qelSocketDataMonitor>> watched;
        // The hook runs at each delivery and records which pass made it.
        watched.recorder.hook = [&](qelSocket*) { deliveryPass.store(watched.monitor.passes()); };
        ASSERT_TRUE(watched.start(c.udp ? static_cast<qelSocket*>(&udp.receiver) : tcp.server.get()));
        const Clock::time_point start = Clock::now();
        for (size_t round = 1; round <= 20; ++round)
        {
            ASSERT_TRUE(c.udp ? udp.sendWhole("r") : sendAll(tcp.client, "r"));
            ASSERT_TRUE(watched.recorder.waitForDeliveries(round));
            // A pass finishing after the delivering pass means the monitor has since found nothing
            // and gone idle, so the next byte is sent to an idle monitor.
            ASSERT_TRUE(becomes([&] { return watched.monitor.finishedPasses() > deliveryPass.load(); }));
        }
        // 1500 ms leaves a margin below the 2 s that twenty sleeps of 100 ms would take.
        EXPECT_LT(millisecondsSince(start), 1500);
    }
}

TEST_F(SocketDataMonitorTest, IdleMonitorDoesNotSpin)
{
    // A peer's close and empty datagrams make the socket ready without bytes to read: the pause
    // must still be slept, so 500 ms hold about five passes.
    {
        SCOPED_TRACE("tcp peer closed");
        TcpPair pair;
        ASSERT_TRUE(pair.open());
        Counting<qelTcpDataMonitor> monitor;
        ConnectionRecorder connections(&monitor);
        monitor.setSocket(pair.server.get());
        monitor.setConnectionNotifier(&connections);
        Running run(monitor);
        ASSERT_TRUE(run.started());
        pair.client.close();
        // The close has already been reported before counting starts, so the window holds only
        // passes with nothing to read.
        ASSERT_TRUE(connections.waitForEvents(1));
        const int before = monitor.passes();
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the window measured
        // Allowing fewer than 50 against about five expected tolerates a loaded machine and still
        // catches a loop that does not sleep.
        EXPECT_LT(monitor.passes() - before, 50);
        // A closed peer is reported but does not end the monitor's thread.
        EXPECT_TRUE(monitor.getThread()->isRunning());
    }
    {
        SCOPED_TRACE("empty datagrams");
        UdpPair pair;
        ASSERT_TRUE(pair.open());
        Watched<Counting<qelSocketDataMonitor>> watched;
        ASSERT_TRUE(watched.start(&pair.receiver));
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            while (!stop.load())
            {
                // Zero-length datagrams keep the socket ready without ever giving bytes to
                // deliver.
                pair.send("");
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // pacing, not waiting
            }
        });
        ASSERT_TRUE(becomes([&] { return watched.monitor.passes() > 0; }));
        const int before = watched.monitor.passes();
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the window measured
        const int passes = watched.monitor.passes() - before;
        stop.store(true);
        sender.join();
        EXPECT_LT(passes, 50);
        // Empty datagrams produce no deliveries.
        EXPECT_EQ(0u, watched.recorder.deliveries().size());
    }
}

TEST_F(SocketDataMonitorTest, SettersWhileDataFlows)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    TcpPair pair;
    ASSERT_TRUE(pair.open());
    DataRecorder first;
    DataRecorder second;
    ConnectionRecorder connections;
    qelTcpDataMonitor monitor;
    monitor.setSocket(pair.server.get());
    // The empty name in the cycle asks for no log; the other two names compete to be the one
    // opened.
    const std::string names[] = {dir.file("a.log"), dir.file("b.log"), ""};
    {
        Flood flood(pair.client);
        Running run(monitor);
        ASSERT_TRUE(run.started());
        const Clock::time_point start = Clock::now();
        // At least 300 rounds, and more until both recorders have received bytes, but no longer
        // than 5 s.
        for (int i = 0; i < 300 || first.byteCount() == 0 || second.byteCount() == 0; ++i)
        {
            if (millisecondsSince(start) > 5000)
            {
                break;
            }
            const std::string& name = names[i % 3];
            monitor.setLogFilename(name.c_str());
            EXPECT_EQ(name, std::string(monitor.getLogFilename()));
            // Every third round has no notifier, so bytes read during it are dropped.
            DataRecorder* notifiers[] = {&first, nullptr, &second};
            monitor.setDataNotifier(notifiers[i % 3]);
            // The connection notifier is switched on and off every other round while the peer
            // stays connected.
            monitor.setConnectionNotifier(i % 2 == 0 ? &connections : nullptr);
            EXPECT_EQ(notifiers[i % 3], monitor.getDataNotifier());
            std::this_thread::yield();
        }
        // The loop may have been seen only with the empty name on a loaded machine: a fixed name
        // now makes the next pass open a log unless one is open already.
        monitor.setLogFilename(names[0].c_str());
        const Clock::time_point settle = Clock::now();
        // Waits up to 5 s for whichever log the monitor opens.
        while (!fileExists(dir.file("a.log")) && !fileExists(dir.file("b.log")) && millisecondsSince(settle) < 5000)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_GT(first.byteCount(), 0u);
    EXPECT_GT(second.byteCount(), 0u);
    // Only one log was ever opened, and it holds whole lines.
    const bool a = fileExists(dir.file("a.log"));
    const bool b = fileExists(dir.file("b.log"));
    // Exactly one of the two logs exists: once one is open, later names are only stored.
    EXPECT_NE(a, b);
    const std::string log = fileText(dir.file(a ? "a.log" : "b.log"));
    // A non-empty log ends in CRLF: switching names or notifiers mid-flow did not cut a line
    // short.
    EXPECT_TRUE(log.empty() || log.substr(log.size() - 2) == "\r\n");
    EXPECT_EQ("", connections.names()); // the connection held throughout
}
