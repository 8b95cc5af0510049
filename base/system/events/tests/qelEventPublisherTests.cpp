// The event publisher: delivery order and the list changing under a delivery (recorded calls per
// case), copies of the list, a notifier's exception, threads, and the one instance.

#include "qelTestChild.h"
#include "qelTestEventRecorder.h"
#include "qelTestThreadBodies.h"
#include "qelTestVirtualSlot.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace QELLIB;
using qeltest::Calls;
using qeltest::NumberedEvent;
using qeltest::Recorder;

static_assert(!std::is_default_constructible<qelEventPublisher>::value, "only getInstance makes it");
static_assert(!std::is_copy_constructible<qelEventPublisher>::value, "never copied");
static_assert(!std::is_copy_assignable<qelEventPublisher>::value, "never assigned");
static_assert(std::has_virtual_destructor<qelEvent>::value && std::is_abstract<qelEvent>::value, "interface");
static_assert(std::has_virtual_destructor<qelEventNotifier>::value && std::is_abstract<qelEventNotifier>::value,
              "interface");

namespace
{
class qelEventPublisherTest : public qeltest::EventFixture
{
};

// One case: what the test does with the fixture's notifiers, the calls recorded in their order
// and the publisher's list afterwards.
struct DeliveryCase
{
    const char* name;
    std::function<void(qeltest::EventFixture&)> run;
    Calls calls;
    Calls registeredAfter;
};

void PrintTo(const DeliveryCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture's helpers are protected; the cases reach them through this class.
class Delivery : public qeltest::EventFixture, public ::testing::WithParamInterface<DeliveryCase>
{
public:
    using EventFixture::add;
    using EventFixture::make;
    using EventFixture::mLog;
    using EventFixture::namesOf;
    using EventFixture::publish;
};

Delivery& self(qeltest::EventFixture& fixture)
{
    return static_cast<Delivery&>(fixture);
}

qelEventPublisher& pub()
{
    return qelEventPublisher::getInstance();
}

const DeliveryCase kDeliveryCases[] = {
    {"NoNotifier", [](qeltest::EventFixture& f) { self(f).publish(1); }, {}, {}},
    {"RegistrationOrder",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         t.add("A");
         t.add("B");
         t.add("C");
         t.publish(1);
         t.publish(2);
     },
     {"A1", "B1", "C1", "A2", "B2", "C2"},
     {"A", "B", "C"}},
    {"RegisteredTwiceIsCalledOnceAndRemovedByOneUnregister",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         Recorder& a = t.add("A");
         t.add("B");
         pub().registerNotifier(&a);
         t.publish(1);
         pub().unregisterNotifier(&a);
         t.publish(2);
     },
     {"A1", "B1", "B2"},
     {"B"}},
    {"UnregisteringAStrangerChangesNothing",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         t.add("A");
         t.add("B");
         pub().unregisterNotifier(&t.make("X"));
         t.publish(1);
     },
     {"A1", "B1"},
     {"A", "B"}},
    {"SelfUnregistrationSkipsTheNextForThatEvent",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         t.add("A");
         Recorder& b = t.add("B");
         t.add("C");
         b.action = [&b](qelEvent*) { pub().unregisterNotifier(&b); };
         t.publish(1);
         t.publish(2);
     },
     {"A1", "B1", "A2", "C2"},
     {"A", "C"}},
    {"UnregisteringAnEarlierOneSkipsTheNext",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         Recorder& a = t.add("A");
         Recorder& b = t.add("B");
         t.add("C");
         b.action = [&a](qelEvent*) { pub().unregisterNotifier(&a); };
         t.publish(1);
         t.publish(2);
     },
     {"A1", "B1", "B2", "C2"},
     {"B", "C"}},
    {"UnregisteringALaterOneSkipsOnlyIt",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         t.add("A");
         Recorder& b = t.add("B");
         Recorder& c = t.add("C");
         t.add("D");
         b.action = [&c](qelEvent*) { pub().unregisterNotifier(&c); };
         t.publish(1);
     },
     {"A1", "B1", "D1"},
     {"A", "B", "D"}},
    {"LastOneUnregistersItself",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         t.add("A");
         t.add("B");
         Recorder& c = t.add("C");
         c.action = [&c](qelEvent*) { pub().unregisterNotifier(&c); };
         t.publish(1);
         t.publish(2);
     },
     {"A1", "B1", "C1", "A2", "B2"},
     {"A", "B"}},
    {"RegisteredDuringDeliveryGetsTheSameEventLast",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         Recorder& a = t.add("A");
         t.add("B");
         t.add("C");
         Recorder& d = t.make("D");
         // Registers D again on the second event: already there, so nothing changes.
         a.action = [&d](qelEvent*) { pub().registerNotifier(&d); };
         t.publish(1);
         t.publish(2);
     },
     {"A1", "B1", "C1", "D1", "A2", "B2", "C2", "D2"},
     {"A", "B", "C", "D"}},
    {"NestedPublicationIsDeliveredInFullFirst",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         Recorder& a = t.add("A");
         t.add("B");
         t.add("C");
         a.action = [&t](qelEvent* event) {
             if (qeltest::numberOf(event) == 1)
             {
                 t.publish(9);
             }
         };
         t.publish(1);
     },
     {"A1", "A9", "B9", "C9", "B1", "C1"},
     {"A", "B", "C"}},
    {"ListCopiedDuringDelivery",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         Recorder& a = t.add("A");
         t.add("B");
         a.action = [&t](qelEvent*) {
             qelListEventNotifierPtr list;
             pub().getNotifiers(list);
             std::string names = "copy:";
             for (const std::string& name : t.namesOf(list))
             {
                 names += name;
             }
             t.mLog.add(names);
         };
         t.publish(1);
     },
     {"A1", "copy:AB", "B1"},
     {"A", "B"}},
    // Outside the contract: a null notifier is never registered, a null event reaches nobody.
    {"NullNotifierAndNullEventAreIgnored",
     [](qeltest::EventFixture& f) {
         Delivery& t = self(f);
         pub().registerNotifier(nullptr);
         t.add("A");
         pub().publishEvent(nullptr);
         t.publish(1);
     },
     {"A1"},
     {"A"}},
};

TEST_P(Delivery, RecordsTheCallsInOrder)
{
    const DeliveryCase& c = GetParam();
    // Each case relies on the publisher holding only its notifiers.
    ASSERT_TRUE(registered().empty()) << "an earlier test left a notifier registered";
    c.run(*this);
    EXPECT_EQ(c.calls, calls());
    EXPECT_EQ(c.registeredAfter, registered());
}

INSTANTIATE_TEST_SUITE_P(qelEventPublisherTest, Delivery, ::testing::ValuesIn(kDeliveryCases),
                         [](const ::testing::TestParamInfo<DeliveryCase>& info) { return info.param.name; });

// The event that arrives is the caller's object itself, and stays theirs after the call.
class VisitedEvent : public NumberedEvent
{
public:
    VisitedEvent() : NumberedEvent(7) {}
    std::vector<const qelEvent*> visits;
};

TEST_F(qelEventPublisherTest, HandsTheCallersEventItself)
{
    Recorder& a = add("A");
    Recorder& b = add("B");
    auto visit = [](qelEvent* event) { static_cast<VisitedEvent*>(event)->visits.push_back(event); };
    a.action = visit;
    b.action = visit;
    VisitedEvent event;
    publisher().publishEvent(&event);
    EXPECT_EQ((std::vector<const qelEvent*>{&event, &event}), event.visits);
    EXPECT_EQ((Calls{"A7", "B7"}), calls());
}

TEST_F(qelEventPublisherTest, GetNotifiersReplacesTheCallersList)
{
    ASSERT_TRUE(registered().empty()) << "an earlier test left a notifier registered";
    Recorder& x = make("X");
    qelListEventNotifierPtr list;
    list.add(&x);
    list.add(nullptr);
    publisher().getNotifiers(list);
    EXPECT_TRUE(list.empty()) << "an empty publisher gives an empty list";

    list.add(&x);
    add("A");
    Recorder& b = add("B");
    add("C");
    publisher().getNotifiers(list);
    EXPECT_EQ((Calls{"A", "B", "C"}), namesOf(list));

    // A copy: later changes of the publisher leave it alone.
    publisher().unregisterNotifier(&b);
    EXPECT_EQ((Calls{"A", "B", "C"}), namesOf(list));
    publisher().getNotifiers(list);
    EXPECT_EQ((Calls{"A", "C"}), namesOf(list));
}

// True when another thread can take the publisher's lock within a bounded wait. A lock left held
// by this thread keeps the worker stuck for good: its destructor fails the test, then aborts.
bool lockIsFree(Recorder& probe)
{
    qeltest::Worker other([&probe] {
        pub().registerNotifier(&probe);
        pub().unregisterNotifier(&probe);
    });
    const bool done = other.doneWithin(2000);
    if (!done)
    {
        std::fprintf(stderr, "the publisher's lock stayed held after the delivery\n");
    }
    return done;
}

TEST_F(qelEventPublisherTest, NotifierExceptionReachesTheCallerWithTheLockReleased)
{
    add("A");
    Recorder& b = add("B");
    add("C");
    b.action = [](qelEvent* event) {
        if (qeltest::numberOf(event) == 1)
        {
            throw std::runtime_error("B failed");
        }
    };
    std::string caught;
    try
    {
        publish(1);
    }
    catch (const std::runtime_error& e)
    {
        caught = e.what();
    }
    EXPECT_EQ("B failed", caught);
    EXPECT_EQ((Calls{"A1", "B1"}), calls()) << "the delivery ends at the throwing notifier";

    ASSERT_TRUE(lockIsFree(make("probe", true)));
    Recorder& d = make("D");
    qeltest::Worker other([&d] { pub().registerNotifier(&d); });
    ASSERT_TRUE(other.doneWithin(2000));

    publish(2);
    EXPECT_EQ((Calls{"A1", "B1", "A2", "B2", "C2", "D2"}), calls());
}

// The lock is re-entrant: an exception out of a nested delivery must leave it exactly once.
TEST_F(qelEventPublisherTest, ExceptionOfANestedDeliveryLeavesTheOuterOneGoing)
{
    Recorder& a = add("A");
    Recorder& b = add("B");
    add("C");
    a.action = [this](qelEvent* event) {
        if (qeltest::numberOf(event) != 1)
        {
            return;
        }
        try
        {
            publish(9);
        }
        catch (const std::runtime_error&)
        {
            mLog.add("A caught");
        }
    };
    b.action = [](qelEvent* event) {
        if (qeltest::numberOf(event) == 9)
        {
            throw std::runtime_error("nested");
        }
    };
    publish(1);
    EXPECT_EQ((Calls{"A1", "A9", "B9", "A caught", "B1", "C1"}), calls());
    EXPECT_TRUE(lockIsFree(make("probe", true)));
}

TEST_F(qelEventPublisherTest, RegistrationFromAnotherThreadWaitsForTheDelivery)
{
    Recorder& a = add("A");
    add("B");
    Recorder& d = make("D");
    qeltest::threads::Latch entered;
    qeltest::threads::Latch release;
    a.action = [&](qelEvent*) {
        entered.open();
        EXPECT_TRUE(release.waitFor(5000));
    };
    qeltest::Worker delivering([this] { publish(1); });
    ASSERT_TRUE(entered.waitFor(5000));
    qeltest::Worker registering([&d] { pub().registerNotifier(&d); });
    EXPECT_FALSE(registering.doneWithin(100)) << "registered while A was being called";
    release.open();
    EXPECT_TRUE(delivering.doneWithin(5000));
    EXPECT_TRUE(registering.doneWithin(5000));
    // Registered in the middle of the delivery, D would have received the event.
    EXPECT_EQ((Calls{"A1", "B1"}), calls());
    EXPECT_EQ((Calls{"A", "B", "D"}), registered());
}

TEST_F(qelEventPublisherTest, DeliveriesFromSeveralThreadsNeverOverlap)
{
    constexpr int kThreads = 4;
    constexpr int kEvents = 300;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> splits{0};
    std::atomic<int> callsOfA{0};
    std::atomic<int> callsOfB{0};
    std::atomic<const qelEvent*> current{nullptr};
    std::atomic<int> spin{0};
    // A and B bracket every delivery: a second delivery starting in between shows as an overlap,
    // and B must see the event A saw.
    Recorder& a = add("A", true);
    Recorder& b = add("B", true);
    a.action = [&](qelEvent* event) {
        if (inside.fetch_add(1) != 0)
        {
            ++overlaps;
        }
        current = event;
        ++callsOfA;
        // Widens the window for a second delivery to come in. A spin, not yields: on a busy
        // machine each yield can give the core away for a whole time slice.
        for (int i = 0; i < 2000; ++i)
        {
            spin.fetch_add(1, std::memory_order_relaxed);
        }
    };
    b.action = [&](qelEvent* event) {
        if (current.load() != event)
        {
            ++splits;
        }
        ++callsOfB;
        inside.fetch_sub(1);
    };
    Recorder& x = make("X", true);
    {
        std::vector<std::unique_ptr<qeltest::Worker>> workers;
        for (int t = 0; t < kThreads; ++t)
        {
            workers.push_back(std::make_unique<qeltest::Worker>([t] {
                for (int i = 0; i < kEvents; ++i)
                {
                    NumberedEvent event(t * kEvents + i);
                    pub().publishEvent(&event);
                }
            }));
        }
        // Changes of the list meanwhile wait for the delivery under way.
        workers.push_back(std::make_unique<qeltest::Worker>([&x] {
            for (int i = 0; i < kEvents; ++i)
            {
                pub().registerNotifier(&x);
                pub().unregisterNotifier(&x);
            }
        }));
        // A bound against a lock that never frees, not a speed limit: on a starved machine every
        // hand-over of the lock can cost a time slice.
        for (const std::unique_ptr<qeltest::Worker>& worker : workers)
        {
            ASSERT_TRUE(worker->doneWithin(60000));
        }
    }
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(0, splits.load());
    EXPECT_EQ(kThreads * kEvents, callsOfA.load());
    EXPECT_EQ(kThreads * kEvents, callsOfB.load());
    EXPECT_EQ((Calls{"A", "B"}), registered());
}

TEST(qelEventPublisherInstance, IsOneObject)
{
    qelEventPublisher& first = qelEventPublisher::getInstance();
    std::vector<qelEventPublisher*> seen(8, nullptr);
    {
        std::vector<std::unique_ptr<qeltest::Worker>> workers;
        for (std::size_t t = 0; t < seen.size(); ++t)
        {
            workers.push_back(
                std::make_unique<qeltest::Worker>([&seen, t] { seen[t] = &qelEventPublisher::getInstance(); }));
        }
        for (const std::unique_ptr<qeltest::Worker>& worker : workers)
        {
            ASSERT_TRUE(worker->doneWithin(5000));
        }
    }
    for (qelEventPublisher* other : seen)
    {
        EXPECT_EQ(&first, other);
    }
}

class SilentNotifier : public qelEventNotifier
{
public:
    void onEvent(qelEvent*) override {}
};

// A fresh process where the first calls of getInstance come from several threads at once. Each
// thread registers a notifier of its own through the object it got: one list holding all of them
// shows one publisher even if the addresses were reused.
QEL_TEST_CHILD_ROLE(eventPublisherFirstCalls)
{
    (void)args;
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<qelEventPublisher*> seen(kThreads, nullptr);
    std::vector<SilentNotifier> notifiers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            ++ready;
            while (!go.load())
            {
                std::this_thread::yield();
            }
            seen[t] = &qelEventPublisher::getInstance();
            seen[t]->registerNotifier(&notifiers[t]);
        });
    }
    // The parent bounds the whole child.
    while (ready.load() < kThreads)
    {
        std::this_thread::yield();
    }
    go = true;
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    int same = 0;
    for (qelEventPublisher* publisher : seen)
    {
        same += publisher == seen[0] ? 1 : 0;
    }
    qelListEventNotifierPtr list;
    seen[0]->getNotifiers(list);
    for (SilentNotifier& notifier : notifiers)
    {
        seen[0]->unregisterNotifier(&notifier);
    }
    qeltest::sendToParent("same " + std::to_string(same) + " registered " + std::to_string(list.size()));
    return 0;
}

TEST(qelEventPublisherInstance, FirstCallsFromSeveralThreadsMakeOne)
{
    qeltest::ChildProcess child("eventPublisherFirstCalls");
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    EXPECT_EQ("same 8 registered 8", line);
    int code = -1;
    ASSERT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Other libraries are compiled against this order (slots 0 and 1 are the destructor's).
TEST(qelEventPublisherInstance, VirtualOperationsKeepTheirOrder)
{
    using qeltest::slotOf;
    EXPECT_EQ(2, slotOf(&qelEvent::getType));
    EXPECT_EQ(2, slotOf(&qelEventNotifier::onEvent));
    EXPECT_EQ(2, slotOf(&qelEventPublisher::publishEvent));
    EXPECT_EQ(3, slotOf(&qelEventPublisher::registerNotifier));
    EXPECT_EQ(4, slotOf(&qelEventPublisher::unregisterNotifier));
    EXPECT_EQ(5, slotOf(&qelEventPublisher::getNotifiers));
}
#endif
} // namespace
