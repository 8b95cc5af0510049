/*
 * Checks the connection record, the registry that holds records, and the monitors whose threads
 * walk a registry. Record tests cover ids, stored fields and equality. Registry tests compare
 * look-ups and order with plain models, including a seeded random run and a writer thread racing a
 * reader. Monitor tests start and stop loops and count their passes, and time-out tests call
 * single passes directly and pin idle times to tick counts. The helpers count destructions, record
 * reports, count passes and stop threads at scope end, so a failing assertion leaves no thread or
 * record behind.
 */
#include "qelConnection.h"
#include "qelConnectionHandler.h"
#include "qelConnectionMonitor.h"
#include "qelConnectionTimeoutMonitor.h"
#include "qelNumbers.h"
#include "qelPlatformTime.h"
#include "qelSocketMonitor.h"
#include "qelSocketTestSupport.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::net;
using namespace sockettest;

namespace
{
typedef std::chrono::steady_clock Clock;

// Milliseconds on the steady clock, which does not jump with wall-clock changes, so the waits
// measured with it stay bounded.
long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A record that counts its destruction, to tell taking out from deleting.
class CountedConnection : public qelConnection
{
public:
    CountedConnection(std::atomic<int>& deaths, qelSocketTcp* socket = nullptr, qelSocketMonitor* monitor = nullptr,
                      const qelIpAddress& address = qelIpAddress::LocalHostAddress, int port = 0)
        : qelConnection(socket, monitor, address, port), mDeaths(deaths)
    {
    }
    // The counter is atomic because records may be deleted on a monitor or worker thread while the
    // test reads it.
    ~CountedConnection() override { mDeaths.fetch_add(1); }

private:
    std::atomic<int>& mDeaths;
};

// Copies the registry's ids, in the registry's own order, into a vector so that whole sequences
// can be compared with EXPECT_EQ.
std::vector<uint64> idsOf(qelConnectionHandler& registry)
{
    const qelListUInt64 ids = registry.getAll();
    std::vector<uint64> out;
    for (uint32 i = 0; i < ids.size(); ++i)
    {
        out.push_back(ids.get(i));
    }
    return out;
}

// A registry emptied at the end of the scope, so that a failed assertion leaks no record.
struct Registry
{
    qelConnectionHandler handler;
    // deleteAll deletes the records, so after add a test leaves ownership to this struct;
    // destroying the handler alone would leave them alive.
    ~Registry() { handler.deleteAll(); }
};

// Records the reports of a time-out monitor; optionally deletes each reported record (as the UDP
// peers do) after reading its lifetime.
class TimeoutRecorder : public qelConnectionTimeoutMonitor::ITimeoutNotifier
{
public:
    explicit TimeoutRecorder(qelConnectionHandler* deleteFrom = nullptr) : mRegistry(deleteFrom) {}

    // The lifetime is read before del because the record is gone afterwards; -1 stays when no
    // registry was given or the id is no longer registered.
    void onConnectionTimeout(uint64 id) override
    {
        double lifetime = -1.0;
        if (mRegistry != nullptr)
        {
            mRegistry->lock();
            qelConnection* record = mRegistry->get(id);
            if (record != nullptr)
            {
                lifetime = record->getLifetime();
            }
            mRegistry->del(id);
            mRegistry->unlock();
        }
        // Reports may arrive on the monitor thread while the test reads, hence the mutex around
        // both containers.
        std::lock_guard<std::mutex> hold(mLock);
        mIds.push_back(id);
        mLifetimes[id] = lifetime;
    }

    std::vector<uint64> ids()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mIds;
    }
    int count(uint64 id)
    {
        std::lock_guard<std::mutex> hold(mLock);
        int n = 0;
        for (uint64 reported : mIds)
        {
            n += reported == id ? 1 : 0;
        }
        return n;
    }
    double lifetime(uint64 id)
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mLifetimes[id];
    }

private:
    qelConnectionHandler* mRegistry;
    std::mutex mLock;
    std::vector<uint64> mIds;
    std::map<uint64, double> mLifetimes;
};

// Counts the passes of a monitor's loop; stops the thread in its own destructor, since the steps
// use this class's member.
template <class Base>
class CountingMonitor : public Base
{
public:
    // The derived part is destroyed first, so the thread is stopped here; otherwise it could still
    // run onMainProcessor and touch mPasses after it is gone.
    ~CountingMonitor() override { this->getThread()->stopThread(); }
    void onMainProcessor() override
    {
        Base::onMainProcessor();
        // The count rises only after the base pass returns, so a count of n means n whole passes
        // finished.
        mPasses.fetch_add(1);
    }
    std::atomic<int> mPasses{0};
};

// Starts a monitor and stops it at the end of the scope.
class Running
{
public:
    explicit Running(qelConnectionMonitor& monitor) : mMonitor(monitor)
    {
        // The result is kept for the test to assert; the destructor calls stopThread either way.
        mStarted = monitor.getThread()->startThread();
    }
    ~Running() { mMonitor.getThread()->stopThread(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    bool started() const { return mStarted; }

private:
    qelConnectionMonitor& mMonitor;
    bool mStarted;
};

// A record's idle timer made as old as the system's uptime: a timer never started counts from
// tick 0.
void makeAncient(qelConnection& record)
{
    // The time-out tests assert a tick count above 10000 first, so this age exceeds a one-second
    // limit.
    record.getIdleTimer() = qelTimer();
}

uint32 tick()
{
    return platform::time::getTickCount();
}

// Waits for the tick count to move on from since; the pause of a tick is what is measured here.
void waitForNextTick(uint32 since)
{
    // sleep(0) yields instead of spinning; the loop returns on the first change of the tick.
    while (tick() == since)
    {
        qelThread::sleep(0);
    }
}
} // namespace

class Connection : public SocketsTest
{
};

TEST_F(Connection, ConstructionStoresTheFieldsAndTakesIncreasingIds)
{
    qelSocketTcp socket;
    qelSocketMonitor monitor;
    const qelIpAddress address("10.1.2.3");
    qelConnection first(&socket, &monitor, address, 4242);
    qelConnection second(nullptr, nullptr, qelIpAddress::LocalHostAddress, 7);
    // Drawn after both constructions, so both ids must lie below it when records take numbers from
    // this same increasing counter.
    const uint64 after = qelNumbers::getInstance().getNextSequenceNumber();

    EXPECT_GT(first.getId(), 0u);
    EXPECT_LT(first.getId(), second.getId());
    EXPECT_LT(second.getId(), after);
    EXPECT_EQ(&socket, first.getSocket());
    EXPECT_EQ(&monitor, first.getMonitor());
    EXPECT_EQ(address, first.getIp());
    EXPECT_EQ(4242, first.getPort());
    EXPECT_EQ(nullptr, first.getUserData());
    EXPECT_EQ(nullptr, second.getSocket());
    EXPECT_EQ(nullptr, second.getMonitor());

    // The getters hand out the stored fields themselves.
    first.getIp() = "10.9.9.9";
    first.getPort() = 81;
    const qelConnection& constFirst = first;
    EXPECT_EQ(qelIpAddress("10.9.9.9"), constFirst.getIp());
    EXPECT_EQ(81, constFirst.getPort());
    // Asking twice must give one address: the timer is handed out by reference too.
    EXPECT_EQ(&first.getIdleTimer(), &first.getIdleTimer());

    int data = 0;
    first.setSocket(nullptr);
    first.setMonitor(nullptr);
    first.setIp(qelIpAddress::LocalHostAddress);
    first.setPort(90);
    first.setUserData(&data);
    EXPECT_EQ(nullptr, first.getSocket());
    EXPECT_EQ(nullptr, first.getMonitor());
    EXPECT_EQ(qelIpAddress::LocalHostAddress, first.getIp());
    EXPECT_EQ(90, first.getPort());
    EXPECT_EQ(&data, first.getUserData());
}

TEST_F(Connection, TheLifetimeGrowsFromConstruction)
{
    qelConnection record(nullptr, nullptr, qelIpAddress::LocalHostAddress, 1);
    const double early = record.getLifetime();
    EXPECT_GE(early, 0.0);
    // Two tick changes mean at least one whole tick passed, so the lifetime must grow even on a
    // coarse clock.
    waitForNextTick(tick());
    waitForNextTick(tick());
    const double later = record.getLifetime();
    EXPECT_GT(later, early);
}

TEST_F(Connection, DeletingARecordReleasesNeitherSocketNorMonitor)
{
    qelSocketTcp socket;
    qelSocketMonitor monitor;
    // The record only points at them: deleting it must leave the socket open and the monitor's
    // thread object in place.
    delete new qelConnection(&socket, &monitor, qelIpAddress::LocalHostAddress, 1);
    EXPECT_FALSE(socket.isClosed());
    EXPECT_NE(nullptr, monitor.getThread());
}

TEST_F(Connection, EqualityComparesMonitorSocketPortAndAddressButNotTheId)
{
    qelSocketTcp socket;
    qelSocketTcp otherSocket;
    qelSocketMonitor monitor;
    qelSocketMonitor otherMonitor;
    const qelIpAddress address("192.168.1.10");
    qelConnection base(&socket, &monitor, address, 5000);

    struct Case
    {
        const char* what;
        qelSocketTcp* socket;
        qelSocketMonitor* monitor;
        const char* address;
        int port;
        bool equal;
    };
    const Case cases[] = {
        {"all the same", &socket, &monitor, "192.168.1.10", 5000, true},
        {"another socket", &otherSocket, &monitor, "192.168.1.10", 5000, false},
        {"no socket", nullptr, &monitor, "192.168.1.10", 5000, false},
        {"another monitor", &socket, &otherMonitor, "192.168.1.10", 5000, false},
        {"another address", &socket, &monitor, "192.168.1.11", 5000, false},
        {"another port", &socket, &monitor, "192.168.1.10", 5001, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qelConnection other(c.socket, c.monitor, qelIpAddress(c.address), c.port);
        // Every record gets a new id, yet equality ignores it; operator< is false both ways for
        // each pair, equal or not.
        EXPECT_NE(base.getId(), other.getId());
        EXPECT_EQ(c.equal, base == other);
        EXPECT_EQ(c.equal, other == base);
        EXPECT_EQ(!c.equal, base != other);
        EXPECT_FALSE(base < other);
        EXPECT_FALSE(other < base);
    }
    EXPECT_TRUE(base == base);
    EXPECT_FALSE(base != base);
    EXPECT_FALSE(base < base);
}

class ConnectionHandler : public SocketsTest
{
};

TEST_F(ConnectionHandler, AnEmptyRegistryFindsNothing)
{
    qelConnectionHandler registry;
    qelSocketTcp socket;
    EXPECT_EQ(0u, registry.getSize());
    EXPECT_TRUE(idsOf(registry).empty());
    EXPECT_EQ(nullptr, registry.get(uint64(1)));
    EXPECT_EQ(nullptr, registry.get(&socket));
    EXPECT_EQ(nullptr, registry.get(qelIpAddress::LocalHostAddress, 0));
    // Removing or deleting in an empty registry, and deleting everything, must be quiet no-ops.
    registry.remove(1);
    registry.del(1);
    registry.deleteAll();
    EXPECT_EQ(0u, registry.getSize());
}

TEST_F(ConnectionHandler, UnknownIdsChangeNothing)
{
    std::atomic<int> deaths{0};
    Registry registry;
    auto* a = new CountedConnection(deaths);
    auto* b = new CountedConnection(deaths);
    registry.handler.add(a);
    registry.handler.add(b);
    // An id 1000 past the newest record and id 0 are both unregistered here; neither call may
    // remove or delete anything.
    const uint64 unknown = b->getId() + 1000;
    registry.handler.remove(unknown);
    registry.handler.del(unknown);
    registry.handler.remove(0);
    registry.handler.del(0);
    EXPECT_EQ((std::vector<uint64>{a->getId(), b->getId()}), idsOf(registry.handler));
    EXPECT_EQ(0, deaths.load());
}

TEST_F(ConnectionHandler, LookupsFindTheMatchingRecordRegisteredLast)
{
    std::atomic<int> deaths{0};
    qelSocketTcp shared;
    qelSocketTcp single;
    qelSocketUdp unregistered;
    Registry registry;
    auto* older = new CountedConnection(deaths, &shared, nullptr, qelIpAddress("10.0.0.1"), 100);
    auto* lone = new CountedConnection(deaths, &single, nullptr, qelIpAddress("10.0.0.2"), 100);
    auto* newer = new CountedConnection(deaths, &shared, nullptr, qelIpAddress("10.0.0.1"), 100);
    auto* udp = new CountedConnection(deaths, nullptr, nullptr, qelIpAddress("10.0.0.3"), 200);
    for (qelConnection* record : {static_cast<qelConnection*>(older), static_cast<qelConnection*>(lone),
                                  static_cast<qelConnection*>(newer), static_cast<qelConnection*>(udp)})
    {
        registry.handler.add(record);
    }
    EXPECT_EQ(4u, registry.handler.getSize());

    // Two records share socket, address and port; every such look-up must answer with the one
    // added later.
    EXPECT_EQ(newer, registry.handler.get(&shared));
    EXPECT_EQ(lone, registry.handler.get(&single));
    EXPECT_EQ(nullptr, registry.handler.get(&unregistered));

    struct Case
    {
        const char* address;
        int port;
        qelConnection* expected;
    };
    const Case cases[] = {
        {"10.0.0.1", 100, newer},   {"10.0.0.2", 100, lone},    {"10.0.0.3", 200, udp},
        {"10.0.0.1", 101, nullptr}, {"10.0.0.3", 100, nullptr}, {"10.0.0.9", 100, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.address) + ":" + std::to_string(c.port));
        EXPECT_EQ(c.expected, registry.handler.get(qelIpAddress(c.address), c.port));
    }

    for (qelConnection* record : {static_cast<qelConnection*>(older), static_cast<qelConnection*>(lone),
                                  static_cast<qelConnection*>(newer), static_cast<qelConnection*>(udp)})
    {
        EXPECT_EQ(record, registry.handler.get(record->getId()));
    }
    EXPECT_EQ(nullptr, registry.handler.get(udp->getId() + 1));

    // Without the newer one the older one is found again.
    registry.handler.remove(newer->getId());
    EXPECT_EQ(older, registry.handler.get(&shared));
    EXPECT_EQ(older, registry.handler.get(qelIpAddress("10.0.0.1"), 100));
    // remove took the record out without deleting it, so the test deletes it; the Registry's
    // deleteAll no longer sees it.
    delete newer;
}

TEST_F(ConnectionHandler, RemoveTakesOutDelDeletesAndDeleteAllDeletesEverything)
{
    std::atomic<int> deaths{0};
    Registry registry;
    std::vector<CountedConnection*> records;
    for (int i = 0; i < 5; ++i)
    {
        records.push_back(new CountedConnection(deaths));
        registry.handler.add(records.back());
    }
    const std::vector<uint64> all = idsOf(registry.handler);
    ASSERT_EQ(5u, all.size());
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ(records[i]->getId(), all[i]); // registration order
    }

    registry.handler.remove(records[1]->getId());
    EXPECT_EQ(0, deaths.load());
    EXPECT_EQ(nullptr, registry.handler.get(records[1]->getId()));
    EXPECT_EQ((std::vector<uint64>{all[0], all[2], all[3], all[4]}), idsOf(registry.handler));
    // remove handed ownership back: the count rises only when the test deletes the record itself.
    delete records[1];
    EXPECT_EQ(1, deaths.load());

    registry.handler.del(records[3]->getId());
    EXPECT_EQ(2, deaths.load());
    EXPECT_EQ((std::vector<uint64>{all[0], all[2], all[4]}), idsOf(registry.handler));
    EXPECT_EQ(3u, registry.handler.getSize());

    registry.handler.deleteAll();
    // Five in all: records[1] deleted by the test, records[3] by del, and the three left by
    // deleteAll.
    EXPECT_EQ(5, deaths.load());
    EXPECT_EQ(0u, registry.handler.getSize());
    EXPECT_TRUE(idsOf(registry.handler).empty());
}

// The registry answers as a plain list searched from its end, through any mix of adds (the same
// record twice too), removals, deletions, sockets set in place on registered records, and a record
// of a derived class that comes and goes: its look-ups by id and socket use indexes, which must
// never answer with a record another one hides or with one whose socket has changed.
TEST_F(ConnectionHandler, LookupsAgreeWithAPlainSearchThroughAnyChanges)
{
    std::atomic<int> deaths{0};
    qelSocketTcp sockets[3];
    // nullptr is one choice, so records without a socket and look-ups for nullptr are exercised
    // too.
    std::vector<qelSocketTcp*> socketChoices = {nullptr, &sockets[0], &sockets[1], &sockets[2]};
    std::vector<std::unique_ptr<qelConnection>> pool;
    for (int i = 0; i < 6; ++i)
    {
        // The pool owns these records; the registry may hold one several times and is never asked
        // to delete them.
        pool.emplace_back(new qelConnection(socketChoices[i % 4], nullptr, qelIpAddress::LocalHostAddress, i));
    }
    // Registered now and then, and taken out again soon: while it is there every look-up scans.
    CountedConnection derived(deaths, &sockets[0]);
    bool derivedIn = false;
    const uint64 unknownId = derived.getId() + 1000;
    qelConnectionHandler registry;
    std::vector<qelConnection*> model; // registration order
    // The model's answer to any look-up: the most recently registered entry that matches.
    auto lastOf = [&model](auto match) -> qelConnection* {
        for (auto it = model.rbegin(); it != model.rend(); ++it)
        {
            if (match(**it))
            {
                return *it;
            }
        }
        return nullptr;
    };
    auto takeOut = [&model](qelConnection* record) {
        // Erases the record's most recent entry only, so a record added twice is still found after
        // one removal.
        model.erase(std::prev(std::find(model.rbegin(), model.rend(), record).base()));
    };
    // A fixed seed makes each run take the same 3000 steps, so the step number reported by
    // SCOPED_TRACE reproduces a failure.
    std::mt19937 random(20261216);
    for (int step = 0; step < 3000; ++step)
    {
        SCOPED_TRACE(step);
        qelConnection* record = pool[random() % pool.size()].get();
        // About one step in 20 toggles the derived record, so stretches run both with and without
        // it registered.
        if (random() % 20 == 0)
        {
            if (derivedIn)
            {
                registry.remove(derived.getId());
                takeOut(&derived);
            }
            else
            {
                registry.add(&derived);
                model.push_back(&derived);
            }
            derivedIn = !derivedIn;
        }
        switch (random() % 5)
        {
        case 0:
        case 1:
            registry.add(record);
            model.push_back(record);
            break;
        case 2:
        {
            // One remove in 8 uses an unregistered id, which must leave both registry and model
            // unchanged.
            const uint64 id = random() % 8 == 0 ? unknownId : record->getId();
            registry.remove(id);
            if (qelConnection* found = lastOf([id](qelConnection& c) { return c.getId() == id; }))
            {
                takeOut(found);
            }
            break;
        }
        case 3:
            // The socket changes on a record that may be registered, without telling the registry;
            // look-ups by socket must still see the new value.
            record->setSocket(socketChoices[random() % socketChoices.size()]);
            break;
        default:
        {
            // A record of a derived class added once and deleted through the registry.
            qelConnection* temporary = new CountedConnection(deaths);
            registry.add(temporary);
            model.push_back(temporary);
            const int before = deaths.load();
            registry.del(temporary->getId());
            takeOut(temporary);
            ASSERT_EQ(before + 1, deaths.load());
            break;
        }
        }
        // After every step the size, the order of ids and each look-up by id and by socket must
        // match the model.
        ASSERT_EQ(model.size(), registry.getSize());
        std::vector<uint64> modelIds;
        for (qelConnection* registered : model)
        {
            modelIds.push_back(registered->getId());
        }
        ASSERT_EQ(modelIds, idsOf(registry));
        for (const std::unique_ptr<qelConnection>& candidate : pool)
        {
            const uint64 id = candidate->getId();
            ASSERT_EQ(lastOf([id](qelConnection& c) { return c.getId() == id; }), registry.get(id));
        }
        ASSERT_EQ(nullptr, registry.get(unknownId));
        for (qelSocketTcp* socket : socketChoices)
        {
            ASSERT_EQ(lastOf([socket](qelConnection& c) { return c.getSocket() == socket; }),
                      registry.get(static_cast<qelSocket*>(socket)));
        }
    }
    // Emptied with remove, since the pool and the stack record own their objects and deleteAll
    // would delete them a second time.
    while (registry.getSize() > 0)
    {
        registry.remove(registry.getAll().get(0));
    }
}

TEST_F(ConnectionHandler, DestroyingARegistryLeavesItsRecordsAlive)
{
    std::atomic<int> deaths{0};
    std::unique_ptr<CountedConnection> a(new CountedConnection(deaths));
    std::unique_ptr<CountedConnection> b(new CountedConnection(deaths));
    {
        qelConnectionHandler registry;
        registry.add(a.get());
        registry.add(b.get());
    }
    // The registry's destructor deleted neither record, unlike deleteAll.
    EXPECT_EQ(0, deaths.load());
    a.reset();
    b.reset();
    EXPECT_EQ(2, deaths.load());
}

TEST_F(ConnectionHandler, TheLockIsReentrantAndKeepsOtherThreadsOut)
{
    std::atomic<int> deaths{0};
    Registry registry;
    qelConnectionHandler& handler = registry.handler;
    qelILockable& lockable = handler;

    lockable.lock();
    // Locked twice on one thread: a lock that was not reentrant would block here.
    lockable.lock();
    auto* mine = new CountedConnection(deaths);
    handler.add(mine);
    EXPECT_EQ(mine, handler.get(mine->getId()));
    EXPECT_EQ(1u, handler.getSize());
    std::atomic<bool> adding{false};
    {
        qeltest::Worker other([&] {
            adding = true;
            handler.add(new CountedConnection(deaths));
        });
        // Waits until the worker is about to add, so the waits below measure a blocked add and not
        // an unscheduled worker.
        ASSERT_TRUE(becomes([&] { return adding.load(); }));
        // Left a moment to misbehave: a registry that let it in would grow under the lock.
        EXPECT_FALSE(other.doneWithin(50));
        EXPECT_EQ(1u, handler.getSize());
        lockable.unlock();
        EXPECT_FALSE(other.doneWithin(50)); // entered twice: still held
        EXPECT_EQ(1u, handler.getSize());
        lockable.unlock();
        // Only after the second unlock may the add go through.
        EXPECT_TRUE(other.doneWithin(BOUND_MS));
    }
    EXPECT_EQ(2u, handler.getSize());
}

TEST_F(ConnectionHandler, GetAllIsAConsistentSnapshotWhileAnotherThreadChangesTheRegistry)
{
    // The writer keeps a sliding window of at most kWindow records: each snapshot must be a run of
    // consecutive records of the writer's, in their order. It goes on until the reader has taken
    // enough snapshots to overlap its changes.
    const int kRecords = 3000;
    const int kMostRecords = 200000;
    const int kSnapshots = 1000;
    const size_t kWindow = 8;
    std::atomic<int> deaths{0};
    Registry registry;
    std::vector<uint64> created(kMostRecords, 0);
    std::atomic<int> published{0};
    std::atomic<bool> done{false};
    std::atomic<int> snapshots{0};
    {
        qeltest::Worker writer([&] {
            size_t oldest = 0;
            // At least kRecords adds, then more until the reader has taken kSnapshots;
            // kMostRecords caps the loop so created never overflows.
            for (int i = 0; i < kMostRecords && (i < kRecords || snapshots.load() < kSnapshots); ++i)
            {
                auto* record = new CountedConnection(deaths);
                created[i] = record->getId();
                // Published before the add, so any id a reader sees already lies in the published
                // part of created.
                published.store(i + 1);
                registry.handler.add(record);
                // With i + 1 records made and oldest deleted, i + 1 - oldest remain; at i = 8 that
                // is 9, so created[0] goes and 8 stay.
                if (static_cast<size_t>(i + 1) - oldest > kWindow)
                {
                    registry.handler.del(created[oldest++]);
                }
            }
            done = true;
        });
        // Reads until the writer is done, and at least once even if it finished first.
        while (!done.load() || snapshots.load() == 0)
        {
            const std::vector<uint64> ids = idsOf(registry.handler);
            snapshots.fetch_add(1);
            // kWindow + 1, since a snapshot may fall between an add and the del that follows it.
            ASSERT_LE(ids.size(), kWindow + 1);
            if (ids.empty())
            {
                continue;
            }
            const int known = published.load();
            // The writer's ids increase: search the published part.
            const auto found = std::lower_bound(created.begin(), created.begin() + known, ids[0]);
            ASSERT_TRUE(found != created.begin() + known && *found == ids[0]) << "an id the writer never registered";
            const int first = static_cast<int>(found - created.begin());
            for (size_t k = 0; k < ids.size(); ++k)
            {
                ASSERT_LT(first + static_cast<int>(k), known);
                ASSERT_EQ(created[first + k], ids[k]) << "snapshot " << snapshots.load() << ", position " << k;
            }
        }
        EXPECT_TRUE(writer.doneWithin(BOUND_MS));
    }
    EXPECT_GT(snapshots.load(), 0);
    // The writer deletes after each add past the window, so exactly kWindow records remain.
    EXPECT_EQ(kWindow, registry.handler.getSize());
}

class ConnectionMonitor : public SocketsTest
{
};

TEST_F(ConnectionMonitor, ANewMonitorHasNoRegistryAndAThreadNotStarted)
{
    qelConnectionTimeoutMonitor monitor;
    ASSERT_NE(nullptr, monitor.getThread());
    EXPECT_FALSE(monitor.getThread()->isThreadStarted());
    EXPECT_EQ(nullptr, monitor.getConnectionHandler());
    // A new monitor has update time 0, limit 0, and no notifier; the setters below must keep even
    // negative values as given.
    EXPECT_EQ(0, monitor.getUpdateTimer());
    EXPECT_EQ(nullptr, monitor.getTimeoutNotifier());
    EXPECT_EQ(0, monitor.getMaxIdleTime());

    qelConnectionHandler registry;
    TimeoutRecorder recorder;
    monitor.setConnectionHandler(&registry);
    monitor.setUpdateTime(-5);
    monitor.setTimeoutNotifier(&recorder);
    monitor.setMaxIdleTime(-3);
    EXPECT_EQ(&registry, monitor.getConnectionHandler());
    EXPECT_EQ(-5, monitor.getUpdateTimer());
    EXPECT_EQ(&recorder, monitor.getTimeoutNotifier());
    EXPECT_EQ(-3, monitor.getMaxIdleTime());
}

TEST_F(ConnectionMonitor, WithoutARegistryTheLoopEndsByItself)
{
    CountingMonitor<qelConnectionMonitor> monitor;
    ASSERT_TRUE(monitor.getThread()->startThread());
    EXPECT_TRUE(becomes([&] { return !monitor.getThread()->isRunning(); }));
    // Without a registry the thread ends without a single pass.
    EXPECT_EQ(0, monitor.mPasses.load());
}

TEST_F(ConnectionMonitor, AnyUpdateTimeKeepsTheLoopGoingAndStopsPromptly)
{
    // 0 and below only yield: passes follow one another at once. A long sleep is cut short by the
    // stop.
    const int cases[] = {0, -1, -100000, INT_MIN};
    for (int updateTime : cases)
    {
        SCOPED_TRACE(updateTime);
        qelConnectionHandler registry;
        CountingMonitor<qelConnectionMonitor> monitor;
        monitor.setConnectionHandler(&registry);
        monitor.setUpdateTime(updateTime);
        Running running(monitor);
        ASSERT_TRUE(running.started());
        // A hundred passes within the bound show the loop does not stall on zero or negative
        // update times, INT_MIN included.
        EXPECT_TRUE(becomes([&] { return monitor.mPasses.load() >= 100; }));
    }
    for (int updateTime : {60000, INT_MAX})
    {
        SCOPED_TRACE(updateTime);
        qelConnectionHandler registry;
        CountingMonitor<qelConnectionMonitor> monitor;
        monitor.setConnectionHandler(&registry);
        monitor.setUpdateTime(updateTime);
        ASSERT_TRUE(monitor.getThread()->startThread());
        const Clock::time_point start = Clock::now();
        {
            // Stopped from another thread so that a stop waiting out the sleep fails the test
            // after BOUND_MS instead of hanging it.
            qeltest::Worker stopper([&] { monitor.getThread()->stopThread(); });
            EXPECT_TRUE(stopper.doneWithin(BOUND_MS)) << "the stop waited for the sleep";
        }
        EXPECT_LT(msSince(start), 60000);
        // No pass at all: the test expects the sleep to come before the first pass.
        EXPECT_EQ(0, monitor.mPasses.load());
    }
}

TEST_F(ConnectionMonitor, DestroyingARunningMonitorStopsIt)
{
    qelConnectionHandler registry;
    std::unique_ptr<CountingMonitor<qelConnectionTimeoutMonitor>> monitor(
        new CountingMonitor<qelConnectionTimeoutMonitor>);
    monitor->setConnectionHandler(&registry);
    monitor->setUpdateTime(1);
    ASSERT_TRUE(monitor->getThread()->startThread());
    ASSERT_TRUE(becomes([&] { return monitor->mPasses.load() > 0; }));
    // The counting monitor stops its own thread; the plain one is destroyed while running and must
    // stop its thread by itself.
    monitor.reset();
    std::unique_ptr<qelConnectionTimeoutMonitor> plain(new qelConnectionTimeoutMonitor);
    plain->setConnectionHandler(&registry);
    ASSERT_TRUE(plain->getThread()->startThread());
    plain.reset();
}

class ConnectionTimeout : public SocketsTest
{
};

TEST_F(ConnectionTimeout, APassDoesNothingWithoutNotifierRegistryOrAPositiveLimit)
{
    // Records aged by makeAncient are as old as the tick count, so this bound puts them past a
    // one-second limit.
    ASSERT_GT(tick(), 10000u) << "the idle timers made here must be older than the limits";
    std::atomic<int> deaths{0};
    Registry registry;
    auto* record = new CountedConnection(deaths);
    makeAncient(*record);
    registry.handler.add(record);
    TimeoutRecorder recorder;

    struct Case
    {
        const char* what;
        bool notifier;
        bool handler;
        int maxIdle;
        bool reported;
    };
    // Only limit 1 with both notifier and registry reports the record: INT_MAX seconds exceeds its
    // age, and 0 or below sets no limit.
    const Case cases[] = {
        {"limit 0", true, true, 0, false},
        {"limit -1", true, true, -1, false},
        {"lowest limit", true, true, INT_MIN, false},
        {"no notifier", false, true, 1, false},
        {"no registry", true, false, 1, false},
        {"largest limit", true, true, INT_MAX, false},
        {"limit 1", true, true, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qelConnectionTimeoutMonitor monitor;
        monitor.setTimeoutNotifier(c.notifier ? &recorder : nullptr);
        monitor.setConnectionHandler(c.handler ? &registry.handler : nullptr);
        monitor.setMaxIdleTime(c.maxIdle);
        const size_t before = recorder.ids().size();
        // One pass run directly on the test thread; the monitor's thread is never started.
        monitor.onMainProcessor();
        EXPECT_EQ(c.reported ? before + 1 : before, recorder.ids().size());
    }
    // Reported, not removed: the monitor leaves that to the notifier.
    EXPECT_EQ(1u, registry.handler.getSize());
    EXPECT_EQ(0, deaths.load());
}

TEST_F(ConnectionTimeout, IdleForExactlyTheLimitIsNotReportedALittleLongerIs)
{
    // The idle timer counts whole ticks: a pass at tick P gives a record started at tick S exactly
    // (P - S) / 1000 s. Records started on successive ticks and one pass about a second later
    // straddle the limit of 1 s; the attempt is repeated when no start or no pass can be pinned
    // to a single tick (under load), or when no record came out exactly at the limit.
    bool exact = false;
    for (int attempt = 0; attempt < 3 && !exact; ++attempt)
    {
        SCOPED_TRACE(attempt);
        std::atomic<int> deaths{0};
        Registry registry;
        TimeoutRecorder recorder;
        qelConnectionTimeoutMonitor monitor;
        monitor.setTimeoutNotifier(&recorder);
        monitor.setConnectionHandler(&registry.handler);
        monitor.setMaxIdleTime(1);

        std::vector<std::pair<uint64, uint32>> starts; // id, start tick
        uint32 last = tick();
        while (starts.size() < 20)
        {
            waitForNextTick(last);
            auto* record = new CountedConnection(deaths);
            registry.handler.add(record);
            // A start counts as pinned only when the tick is the same just before and just after
            // startTimer.
            const uint32 before = tick();
            record->getIdleTimer().startTimer();
            last = tick();
            if (before == last)
            {
                starts.emplace_back(record->getId(), before);
            }
        }
        // The pass aims 1000 ticks after the middle pinned start, so earlier starts fall past the
        // limit and later ones within it.
        const uint32 target = starts[starts.size() / 2].second + 1000;
        // Coarse sleeps until 5 ticks before the target, then yields to land on it; the int32
        // difference stays right across tick wrap-around.
        while (static_cast<int32_t>(tick() - target) < -5)
        {
            qelThread::sleep(1);
        }
        while (static_cast<int32_t>(tick() - target) < 0)
        {
            qelThread::sleep(0);
        }
        const uint32 pass = tick();
        monitor.onMainProcessor();
        // A pass that spans a tick change has no single time to compare with: try again.
        if (tick() != pass)
        {
            continue;
        }
        std::vector<uint64> expected;
        bool atTheLimit = false;
        for (const auto& start : starts)
        {
            // For a pass at tick 6000, a start at 5000 gives 1000, exactly the limit and not
            // reported, while a start at 4999 gives 1001 and is reported.
            const uint32 idleMs = pass - start.second;
            atTheLimit = atTheLimit || idleMs == 1000;
            if (idleMs > 1000)
            {
                expected.push_back(start.first);
            }
        }
        // Without a record exactly at the limit the boundary goes untested: try again.
        if (!atTheLimit)
        {
            continue;
        }
        // Records whose start was not pinned have other ticks: leave them out of the comparison.
        std::vector<uint64> reported;
        for (uint64 id : recorder.ids())
        {
            for (const auto& start : starts)
            {
                if (start.first == id)
                {
                    reported.push_back(id);
                }
            }
        }
        EXPECT_EQ(expected, reported);
        EXPECT_FALSE(expected.empty());
        exact = true;
    }
    if (!exact)
    {
        GTEST_SKIP() << "no pass came out at a single tick exactly a second after a start";
    }
}

TEST_F(ConnectionTimeout, TheNotifierRunsWithoutTheLockAndMayDeleteTheRecords)
{
    // The notifier deletes each reported record from another thread: a pass that still held the
    // lock would keep that thread out.
    std::atomic<int> deaths{0};
    Registry registry;
    std::vector<uint64> old;
    for (int i = 0; i < 3; ++i)
    {
        auto* stale = new CountedConnection(deaths);
        makeAncient(*stale);
        registry.handler.add(stale);
        old.push_back(stale->getId());
        registry.handler.add(new CountedConnection(deaths)); // fresh, never reported
    }

    class Deleting : public qelConnectionTimeoutMonitor::ITimeoutNotifier
    {
    public:
        explicit Deleting(qelConnectionHandler& registry) : mRegistry(registry) {}
        void onConnectionTimeout(uint64 id) override
        {
            // Deleted on another thread because the lock is reentrant: a pass holding it would
            // keep only another thread out, until BOUND_MS runs out.
            qeltest::Worker other([this, id] {
                mRegistry.lock();
                mRegistry.del(id);
                mRegistry.unlock();
            });
            mInTime.push_back(other.doneWithin(BOUND_MS));
            mIds.push_back(id);
        }
        std::vector<bool> mInTime;
        std::vector<uint64> mIds;

    private:
        qelConnectionHandler& mRegistry;
    } notifier(registry.handler);

    qelConnectionTimeoutMonitor monitor;
    monitor.setTimeoutNotifier(&notifier);
    monitor.setConnectionHandler(&registry.handler);
    monitor.setMaxIdleTime(1);
    monitor.onMainProcessor();

    // Only the three aged records were reported, in registration order, and each deletion finished
    // while the pass was still in progress.
    EXPECT_EQ(old, notifier.mIds); // registration order
    EXPECT_EQ(std::vector<bool>(3, true), notifier.mInTime);
    EXPECT_EQ(3, deaths.load());
    // The three fresh records remain, never reported.
    EXPECT_EQ(3u, registry.handler.getSize());
}

TEST_F(ConnectionTimeout, AnIdleConnectionExpiresOnceAnActiveOneNever)
{
    // A limit of 1 s and passes every 100 ms: the silent record is reported (and deleted by the
    // notifier) once, after more than a second; the one restarted every 0.3 s never is.
    std::atomic<int> deaths{0};
    Registry registry;
    TimeoutRecorder recorder(&registry.handler);
    auto* silent = new CountedConnection(deaths, nullptr, nullptr, qelIpAddress::LocalHostAddress, 1);
    auto* active = new CountedConnection(deaths, nullptr, nullptr, qelIpAddress::LocalHostAddress, 2);
    const uint64 silentId = silent->getId();
    const uint64 activeId = active->getId();
    registry.handler.add(silent);
    registry.handler.add(active);

    CountingMonitor<qelConnectionTimeoutMonitor> monitor;
    monitor.setConnectionHandler(&registry.handler);
    monitor.setTimeoutNotifier(&recorder);
    monitor.setMaxIdleTime(1);
    monitor.setUpdateTime(100);
    const Clock::time_point start = Clock::now();
    {
        Running running(monitor);
        ASSERT_TRUE(running.started());
        // At least 3 s, well past the silent record's one-second limit, and until it is reported,
        // but never beyond BOUND_MS.
        while (msSince(start) < 3000 || recorder.count(silentId) == 0)
        {
            if (msSince(start) > BOUND_MS)
            {
                break;
            }
            // The active record's timer is restarted under the registry's lock, so the restart
            // cannot interleave with a pass reading it.
            registry.handler.lock();
            qelConnection* record = registry.handler.get(activeId);
            if (record != nullptr)
            {
                record->getIdleTimer().startTimer();
            }
            registry.handler.unlock();
            qelThread::sleep(300); // the pace of the traffic, not a wait for the monitor
        }
    }
    EXPECT_EQ(1, recorder.count(silentId));
    // A lifetime above 1 s shows the report came only after the limit had passed.
    EXPECT_GT(recorder.lifetime(silentId), 1.0);
    EXPECT_EQ(0, recorder.count(activeId));
    // Only the silent record was deleted, and it was reported once since the notifier removed it
    // at the first report.
    EXPECT_EQ(1, deaths.load());
    EXPECT_EQ(1u, registry.handler.getSize());
    // More than 5 passes in about 3 s at 100 ms each show the loop kept running throughout.
    EXPECT_GT(monitor.mPasses.load(), 5);
}
