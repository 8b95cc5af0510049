#pragma once
// Shared by the event tests: notifiers that record their calls into one log, an event with a
// number, and a fixture that unregisters every notifier it made, since the publisher is shared by
// the whole test program. Header-only: every .cpp in this folder is a test source.

#include "qelCancelActionEvent.h"
#include "qelEvent.h"
#include "qelEventNotifier.h"
#include "qelEventPublisher.h"
#include "qelEventTypes.h"
#include "qelListEventNotifierPtr.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qeltest
{
// An application's event: type Custom, and a number that the recorders write down.
class NumberedEvent : public QELLIB::qelEvent
{
public:
    static constexpr QELLIB::uint64 kType = static_cast<QELLIB::uint64>(QELLIB::qelEventTypes::Custom);

    explicit NumberedEvent(int number) : mNumber(number) {}

    QELLIB::uint64 getType() const override { return kType; }

    int number() const { return mNumber; }

private:
    int mNumber;
};

// What a notifier writes for an event: the number of a NumberedEvent, "-" or "+" for a cancel
// event that is not or is cancelled when the notifier is called, "?" for anything else.
inline std::string describe(QELLIB::qelEvent* event)
{
    if (event->getType() == NumberedEvent::kType)
    {
        return std::to_string(static_cast<NumberedEvent*>(event)->number());
    }
    if (event->getType() == static_cast<QELLIB::uint64>(QELLIB::qelEventTypes::CancelAction))
    {
        return static_cast<QELLIB::qelCancelActionEvent*>(event)->isCancel() ? "+" : "-";
    }
    return "?";
}

// The number of a NumberedEvent, -1 for any other event.
inline int numberOf(QELLIB::qelEvent* event)
{
    return event->getType() == NumberedEvent::kType ? static_cast<NumberedEvent*>(event)->number() : -1;
}

// Calls in the order they happened, from any thread.
class CallLog
{
public:
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> hold(mLock);
        mEntries.push_back(entry);
    }

    std::vector<std::string> entries()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mEntries;
    }

    void clear()
    {
        std::lock_guard<std::mutex> hold(mLock);
        mEntries.clear();
    }

private:
    std::mutex mLock;
    std::vector<std::string> mEntries;
};

// Writes its name and the event's description ("A1", "B+"), unless quiet, then runs its action.
class Recorder : public QELLIB::qelEventNotifier
{
public:
    Recorder(std::string name, CallLog& log, bool quiet) : mName(std::move(name)), mLog(log), mQuiet(quiet) {}

    void onEvent(QELLIB::qelEvent* event) override
    {
        if (!mQuiet)
        {
            mLog.add(mName + describe(event));
        }
        if (action)
        {
            action(event);
        }
    }

    const std::string& name() const { return mName; }

    std::function<void(QELLIB::qelEvent*)> action;

private:
    std::string mName;
    CallLog& mLog;
    bool mQuiet;
};

// Every notifier a test makes lives until the fixture ends and is unregistered before that, also
// when the test fails half-way. The fixture checks that the test left the publisher's list as it
// found it.
class EventFixture : public ::testing::Test
{
protected:
    void SetUp() override { publisher().getNotifiers(mBefore); }

    void TearDown() override
    {
        unregisterAll();
        QELLIB::qelListEventNotifierPtr after;
        publisher().getNotifiers(after);
        EXPECT_TRUE(after == mBefore) << "the test left notifiers registered";
    }

    static QELLIB::qelEventPublisher& publisher() { return QELLIB::qelEventPublisher::getInstance(); }

    // A notifier, not registered.
    Recorder& make(const std::string& name, bool quiet = false)
    {
        mNotifiers.push_back(std::make_unique<Recorder>(name, mLog, quiet));
        return *mNotifiers.back();
    }

    // A notifier, registered.
    Recorder& add(const std::string& name, bool quiet = false)
    {
        Recorder& notifier = make(name, quiet);
        publisher().registerNotifier(&notifier);
        return notifier;
    }

    void publish(int number)
    {
        NumberedEvent event(number);
        publisher().publishEvent(&event);
    }

    // The publisher's list by the names of this fixture's notifiers ("?" for any other).
    std::vector<std::string> registered()
    {
        QELLIB::qelListEventNotifierPtr list;
        publisher().getNotifiers(list);
        return namesOf(list);
    }

    std::vector<std::string> namesOf(const QELLIB::qelListEventNotifierPtr& list) const
    {
        std::vector<std::string> names;
        for (QELLIB::uint32 i = 0; i < list.size(); ++i)
        {
            names.push_back(nameOf(list[i]));
        }
        return names;
    }

    std::string nameOf(const QELLIB::qelEventNotifier* notifier) const
    {
        for (const std::unique_ptr<Recorder>& own : mNotifiers)
        {
            if (own.get() == notifier)
            {
                return own->name();
            }
        }
        return "?";
    }

    std::vector<std::string> calls() { return mLog.entries(); }

    // Unregisters every notifier made so far and empties the log; the notifiers stay alive.
    void unregisterAll()
    {
        for (const std::unique_ptr<Recorder>& own : mNotifiers)
        {
            publisher().unregisterNotifier(own.get());
        }
        mLog.clear();
    }

    CallLog mLog;

private:
    std::deque<std::unique_ptr<Recorder>> mNotifiers;
    QELLIB::qelListEventNotifierPtr mBefore;
};

using Calls = std::vector<std::string>;
} // namespace qeltest
