// Heartbeats as values (names, copies, equality, no order), the due test on the tick count with its
// offset seam (first test, interval 0, two tests in a row, the wrap), and the two heartbeat lists.

#include "qelEvent.h"
#include "qelEventTypes.h"
#include "qelHeartBeat.h"
#include "qelISortable.h"
#include "qelListHeartBeat.h"
#include "qelListHeartBeatPtr.h"
#include "qelListVoidPtr.h"
#include "qelScheduler.h"
#include "qelSchedulerThread.h"
#include "qelTestHeartBeats.h"
#include "qelTestVirtualSlot.h"
#include "qelThread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

using namespace QELLIB;
using qeltest::TickAt;

namespace
{
static_assert(std::is_base_of<qelEvent, qelHeartBeat>::value, "an event");
static_assert(std::has_virtual_destructor<qelHeartBeat>::value, "deleted through qelEvent*");
static_assert(std::is_base_of<qelISortable, qelListHeartBeat>::value, "a sortable list");
static_assert(std::is_base_of<qelISortable, qelListHeartBeatPtr>::value, "a sortable list");
static_assert(std::is_same<qelHeartBeat&, decltype(std::declval<qelListHeartBeat&>()[0])>::value, "holds values");
static_assert(std::is_same<qelHeartBeat*&, decltype(std::declval<qelListHeartBeatPtr&>()[0])>::value, "holds pointers");
static_assert(!std::is_same<qelListHeartBeatPtr::INDEX, qelListVoidPtr::INDEX>::value, "its own INDEX");
static_assert(!std::is_same<qelListHeartBeat::INDEX, qelListHeartBeatPtr::INDEX>::value, "its own INDEX");

TEST(qelHeartBeatTest, ConstructionNamesAndType)
{
    struct Case
    {
        const char* what;
        qelHeartBeat beat;
        const char* name;
        uint32 interval;
    };
    const Case cases[] = {
        {"default", qelHeartBeat(), "", 0},
        {"named", qelHeartBeat("tick", 1000), "tick", 1000},
        {"null name is empty", qelHeartBeat(nullptr, 5), "", 5},
        {"empty name", qelHeartBeat("", 7), "", 7},
        {"largest interval", qelHeartBeat("x", 0xFFFFFFFFu), "x", 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(c.name, c.beat.getName());
        EXPECT_EQ(c.interval, c.beat.getInterval());
        EXPECT_EQ(4u, c.beat.getType());
        EXPECT_EQ(static_cast<uint64>(qelEventTypes::HeartBeat), c.beat.getType());
    }
    const qelEvent& asEvent = qelHeartBeat("e", 1);
    EXPECT_EQ(4u, asEvent.getType());
}

TEST(qelHeartBeatTest, CopiesCarryNameIntervalAndMark)
{
    TickAt tick;
    tick.set(100000);
    qelHeartBeat original("copied", 50000);
    ASSERT_TRUE(original.isBeatTime()); // marked at about 100000
    qelHeartBeat copy(original);
    EXPECT_STREQ("copied", copy.getName());
    EXPECT_EQ(50000u, copy.getInterval());
    // Same mark: not due again until the interval has passed, for the original and the copy.
    EXPECT_FALSE(copy.isBeatTime());
    qelHeartBeat assigned("other", 1);
    assigned = original;
    EXPECT_STREQ("copied", assigned.getName());
    EXPECT_EQ(50000u, assigned.getInterval());
    EXPECT_FALSE(assigned.isBeatTime());
    tick.set(100000 + 50000 + 1000);
    EXPECT_TRUE(copy.isBeatTime());
    EXPECT_TRUE(assigned.isBeatTime());
    EXPECT_TRUE(original.isBeatTime());

    // A fresh beat copied before any test stays fresh.
    qelHeartBeat fresh("fresh", 1000);
    qelHeartBeat freshCopy(fresh);
    EXPECT_TRUE(freshCopy.isBeatTime());
    EXPECT_TRUE(fresh.isBeatTime());
    // The copy's name is its own.
    qelHeartBeat* owner = new qelHeartBeat("gone", 1);
    qelHeartBeat kept(*owner);
    delete owner;
    EXPECT_STREQ("gone", kept.getName());
    const qelHeartBeat& alias = kept;
    kept = alias;
    EXPECT_STREQ("gone", kept.getName());
}

TEST(qelHeartBeatTest, EqualityIsByNameAndThereIsNoOrder)
{
    struct Case
    {
        qelHeartBeat a;
        qelHeartBeat b;
        bool equal;
    };
    const Case cases[] = {
        {qelHeartBeat("same", 1), qelHeartBeat("same", 2), true},
        {qelHeartBeat("same", 1), qelHeartBeat("same", 1), true},
        {qelHeartBeat("Same", 1), qelHeartBeat("same", 1), false},
        {qelHeartBeat("a", 1), qelHeartBeat("b", 1), false},
        {qelHeartBeat(nullptr, 1), qelHeartBeat("", 9), true},
        {qelHeartBeat(), qelHeartBeat("x", 0), false},
        {qelHeartBeat("ab", 1), qelHeartBeat("abc", 1), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a.getName()) + " / " + c.b.getName());
        EXPECT_EQ(c.equal, c.a == c.b);
        EXPECT_EQ(c.equal, c.b == c.a);
        EXPECT_EQ(!c.equal, c.a != c.b);
        EXPECT_EQ(!c.equal, c.b != c.a);
        EXPECT_FALSE(c.a < c.b);
        EXPECT_FALSE(c.b < c.a);
        EXPECT_FALSE(c.a < c.a);
    }
}

TEST(qelHeartBeatTest, DueTestOnTheTickCount)
{
    TickAt tick;
    struct Case
    {
        const char* what;
        uint32 interval;
        uint32 firstTick; // tick count at the first test
        bool firstDue;
        uint32 laterTick; // tick count at a later test
        bool laterDue;
    };
    const Case cases[] = {
        {"new beat due at once", 1000, 5000000, true, 5000500, false},
        {"due again after the interval", 1000, 5000000, true, 5001200, true},
        {"exactly the interval is due", 1000, 5000000, true, 5001000 + 50, true},
        {"system younger than the interval", 100000, 50000, false, 90000, false},
        {"due once the system is old enough", 100000, 50000, false, 150000, true},
        {"interval 0 always due", 0, 7000, true, 7000, true},
        {"wrap makes every beat due", 3600000, 0xFFFF0000u, true, 500, true},
        {"largest interval never due", 0xFFFFFFFFu, 0xFFFF0000u, false, 10, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qelHeartBeat beat("due", c.interval);
        tick.set(c.firstTick);
        EXPECT_EQ(c.firstDue, beat.isBeatTime());
        tick.set(c.laterTick);
        EXPECT_EQ(c.laterDue, beat.isBeatTime());
    }
}

TEST(qelHeartBeatTest, TwoTestsInARow)
{
    TickAt tick;
    tick.set(10000000);
    const uint32 intervals[] = {0, 1, 1000, 60000};
    for (uint32 interval : intervals)
    {
        SCOPED_TRACE(interval);
        qelHeartBeat beat("row", interval);
        EXPECT_TRUE(beat.isBeatTime());
        // The next test comes well within 1 ms only rarely; within a minute always.
        bool second = beat.isBeatTime();
        if (interval == 0)
        {
            EXPECT_TRUE(second);
        }
        else if (interval >= 1000)
        {
            EXPECT_FALSE(second);
        }
    }
}

TEST(qelHeartBeatTest, LateTestsAreNotMadeUp)
{
    TickAt tick;
    qelHeartBeat beat("late", 1000);
    tick.set(1000000);
    ASSERT_TRUE(beat.isBeatTime());
    tick.set(1003500); // three and a half intervals late
    EXPECT_TRUE(beat.isBeatTime());
    tick.set(1004000); // counts from the late test, not from the schedule
    EXPECT_FALSE(beat.isBeatTime());
    tick.set(1004600);
    EXPECT_TRUE(beat.isBeatTime());
}

// The value list: copies of its own, equality by name, sort() harmless.
TEST(qelListHeartBeatTest, HoldsCopiesComparedByName)
{
    qelListHeartBeat list;
    qelHeartBeat a("a", 1);
    list.add(a);
    list.add(qelHeartBeat("b", 2));
    list.add(qelHeartBeat("a", 3));
    ASSERT_EQ(3u, list.size());
    EXPECT_STREQ("a", list[0].getName());
    EXPECT_EQ(1u, list[0].getInterval());
    EXPECT_EQ(3u, list[2].getInterval());

    // The list's elements are copies: the original's mark does not move with them.
    TickAt tick;
    tick.set(2000000);
    EXPECT_TRUE(list[0].isBeatTime());
    EXPECT_TRUE(a.isBeatTime());

    qelListHeartBeat::INDEX found;
    EXPECT_TRUE(list.find(qelHeartBeat("b", 99), found));
    EXPECT_EQ(1u, found.index);
    EXPECT_TRUE(list.contains(qelHeartBeat("a", 0)));
    EXPECT_FALSE(list.contains(qelHeartBeat("c", 1)));

    qelListHeartBeat copy(list);
    copy.unique(); // the second "a" goes: same name
    ASSERT_EQ(2u, copy.size());
    EXPECT_STREQ("a", copy[0].getName());
    EXPECT_STREQ("b", copy[1].getName());

    qelListHeartBeat renamed;
    renamed.add(qelHeartBeat("a", 100));
    renamed.add(qelHeartBeat("b", 200));
    renamed.add(qelHeartBeat("a", 300));
    EXPECT_TRUE(renamed == list); // names only
    renamed[1] = qelHeartBeat("z", 2);
    EXPECT_TRUE(renamed != list);

    EXPECT_TRUE(list.erase(qelHeartBeat("a", 0))); // the first one
    ASSERT_EQ(2u, list.size());
    EXPECT_STREQ("b", list[0].getName());
    EXPECT_EQ(3u, list[1].getInterval());

    // No order: sort keeps every element, in some order.
    qelListHeartBeat sorted(renamed);
    sorted.sort();
    ASSERT_EQ(3u, sorted.size());
    EXPECT_TRUE(sorted.contains(qelHeartBeat("z", 0)));

    qelListHeartBeat assigned;
    assigned = renamed;
    assigned.clear();
    EXPECT_EQ(3u, renamed.size());
}

// The pointer list: never deletes, compares addresses. The beats are on the stack: a list that
// deleted one would show as a bad free.
TEST(qelListHeartBeatTest, PointerListComparesAddressesAndOwnsNothing)
{
    qelHeartBeat beats[3] = {qelHeartBeat("same", 1), qelHeartBeat("same", 1), qelHeartBeat("other", 1)};
    {
        qelListHeartBeatPtr list;
        list.add(&beats[2]);
        list.add(&beats[0]);
        list.add(&beats[1]);
        EXPECT_TRUE(list.contains(&beats[0]));
        qelListHeartBeatPtr::INDEX found;
        ASSERT_TRUE(list.find(&beats[1], found));
        EXPECT_EQ(2u, found.index); // not the equally named beats[0]
        qelHeartBeat lookalike("same", 1);
        EXPECT_FALSE(list.contains(&lookalike));

        list.sort(); // by address
        EXPECT_EQ(&beats[0], list[0]);
        EXPECT_EQ(&beats[1], list[1]);
        EXPECT_EQ(&beats[2], list[2]);

        qelListHeartBeatPtr copy(list);
        EXPECT_TRUE(copy == list);
        EXPECT_TRUE(copy.erase(&beats[1]));
        EXPECT_TRUE(copy != list);
        EXPECT_EQ(3u, list.size());
        copy.clear();
    }
    EXPECT_STREQ("same", beats[0].getName());
    EXPECT_STREQ("other", beats[2].getName());
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Other libraries are compiled against this order (slots 0 and 1 are the destructor's); the
// scheduler thread's operations follow qelThread's.
TEST(qelHeartBeatTest, VirtualOperationsKeepTheirOrder)
{
    using qeltest::slotOf;
    EXPECT_EQ(2, slotOf(&qelHeartBeat::getType));
    EXPECT_EQ(3, slotOf(&qelHeartBeat::getName));
    EXPECT_EQ(4, slotOf(&qelHeartBeat::getInterval));
    EXPECT_EQ(5, slotOf(&qelHeartBeat::isBeatTime));
    EXPECT_EQ(2, slotOf(&qelScheduler::createHeartBeat));
    EXPECT_EQ(3, slotOf(static_cast<void (qelScheduler::*)(qelHeartBeat*)>(&qelScheduler::deleteHeartBeat)));
    EXPECT_EQ(4, slotOf(static_cast<void (qelScheduler::*)(const char*)>(&qelScheduler::deleteHeartBeat)));
    const std::ptrdiff_t last = slotOf(&qelThread::getPriority);
    ASSERT_GT(last, 0);
    EXPECT_EQ(last + 1, slotOf(&qelSchedulerThread::createHeartBeat));
    EXPECT_EQ(last + 2,
              slotOf(static_cast<void (qelSchedulerThread::*)(const char*)>(&qelSchedulerThread::deleteHeartBeat)));
    EXPECT_EQ(last + 3,
              slotOf(static_cast<void (qelSchedulerThread::*)(qelHeartBeat*)>(&qelSchedulerThread::deleteHeartBeat)));
}
#endif
} // namespace
