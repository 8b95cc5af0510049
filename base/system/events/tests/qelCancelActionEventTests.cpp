// The cancel event and the protocol around it: the operation publishes its own event and reads
// the flag when publishEvent returns.

#include "qelTestEventRecorder.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

using namespace QELLIB;
using qeltest::Calls;
using qeltest::Recorder;

namespace
{
class qelCancelActionProtocol : public qeltest::EventFixture
{
};

bool isCancelEvent(qelEvent* event)
{
    return event->getType() == static_cast<uint64>(qelEventTypes::CancelAction);
}

TEST(qelCancelActionEventTest, IsTypeFiveAndStartsNotCancelled)
{
    qelCancelActionEvent event;
    const qelEvent& asEvent = event;
    EXPECT_EQ(5u, asEvent.getType());
    EXPECT_EQ(static_cast<uint64>(qelEventTypes::CancelAction), event.getType());
    EXPECT_FALSE(event.isCancel());
    event.cancelAction();
    EXPECT_TRUE(event.isCancel());
    event.cancelAction();
    EXPECT_TRUE(event.isCancel()) << "a second request changes nothing";
}

TEST(qelCancelActionEventTest, CopiesCarryTheFlag)
{
    qelCancelActionEvent fresh;
    qelCancelActionEvent cancelled;
    cancelled.cancelAction();

    EXPECT_FALSE(qelCancelActionEvent(fresh).isCancel());
    qelCancelActionEvent copy(cancelled);
    EXPECT_TRUE(copy.isCancel());

    qelCancelActionEvent target;
    target = cancelled;
    EXPECT_TRUE(target.isCancel());
    // Assignment copies the flag whatever it is, also back to false.
    target = fresh;
    EXPECT_FALSE(target.isCancel());

    // Each object has its own flag.
    qelCancelActionEvent other(fresh);
    other.cancelAction();
    EXPECT_FALSE(fresh.isCancel());
}

// Notifiers A, B and C each write "-" or "+" for the flag as they find it; the ones named in a
// row cancel during the given publication (1 or 2). The operation publishes the same event twice
// and reads the flag after each.
TEST_F(qelCancelActionProtocol, FlagIsKnownWhenPublishEventReturnsAndStaysSet)
{
    struct Case
    {
        const char* name;
        bool notifiers;
        std::set<std::pair<std::string, int>> cancels;
        bool after1;
        bool after2;
        Calls calls;
    };
    const Case cases[] = {
        {"no notifier", false, {}, false, false, {}},
        {"nobody cancels", true, {}, false, false, {"A-", "B-", "C-", "A-", "B-", "C-"}},
        // The later notifiers are still called and see the request.
        {"B cancels the first time", true, {{"B", 1}}, true, true, {"A-", "B-", "C+", "A+", "B+", "C+"}},
        {"C cancels the second time", true, {{"C", 2}}, false, true, {"A-", "B-", "C-", "A-", "B-", "C-"}},
        {"A and C both cancel", true, {{"A", 1}, {"C", 1}}, true, true, {"A-", "B+", "C+", "A+", "B+", "C+"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(registered().empty()) << "an earlier test left a notifier registered";
        int publication = 0;
        if (c.notifiers)
        {
            for (const char* name : {"A", "B", "C"})
            {
                Recorder& notifier = add(name);
                const bool first = c.cancels.count({name, 1}) > 0;
                const bool second = c.cancels.count({name, 2}) > 0;
                notifier.action = [&publication, first, second](qelEvent* event) {
                    // Notifiers tell events apart by type; other events pass them by.
                    if (isCancelEvent(event) && ((publication == 1 && first) || (publication == 2 && second)))
                    {
                        static_cast<qelCancelActionEvent*>(event)->cancelAction();
                    }
                };
            }
        }
        qelCancelActionEvent event;
        publication = 1;
        publisher().publishEvent(&event);
        EXPECT_EQ(c.after1, event.isCancel());
        publication = 2;
        publisher().publishEvent(&event);
        EXPECT_EQ(c.after2, event.isCancel());
        EXPECT_EQ(c.calls, calls());
        unregisterAll();
    }
}

// Other events delivered meanwhile neither set nor clear the flag.
TEST_F(qelCancelActionProtocol, OtherEventsLeaveTheFlagAlone)
{
    Recorder& a = add("A");
    a.action = [](qelEvent* event) {
        if (isCancelEvent(event))
        {
            static_cast<qelCancelActionEvent*>(event)->cancelAction();
        }
    };
    publish(1);
    qelCancelActionEvent event;
    EXPECT_FALSE(event.isCancel());
    publisher().publishEvent(&event);
    publish(2);
    EXPECT_TRUE(event.isCancel());
    EXPECT_EQ((Calls{"A1", "A-", "A2"}), calls());
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
TEST(qelCancelActionEventTest, VirtualOperationsKeepTheirOrder)
{
    using qeltest::slotOf;
    EXPECT_EQ(2, slotOf(&qelCancelActionEvent::getType));
    EXPECT_EQ(3, slotOf(&qelCancelActionEvent::cancelAction));
    EXPECT_EQ(4, slotOf(&qelCancelActionEvent::isCancel));
}
#endif
} // namespace
