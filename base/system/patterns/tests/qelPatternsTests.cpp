// Model, view, controller and observer bases: the registries (adding, removing, removing all with
// a derived removal that refuses, copies of the list), notification order, partners that change
// the list while they are notified, other threads waiting for a notification, and the lock that
// copies share.

#include "qelAbstractController.h"
#include "qelAbstractModel.h"
#include "qelAbstractObservable.h"
#include "qelAbstractView.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace QELLIB;

// Each interface must be abstract with a virtual destructor, so a partner deleted through an
// interface pointer runs its derived destructor.
static_assert(std::is_abstract<qelIController>::value && std::has_virtual_destructor<qelIController>::value, "");
static_assert(std::is_abstract<qelIModel>::value && std::has_virtual_destructor<qelIModel>::value, "");
static_assert(std::is_abstract<qelIView>::value && std::has_virtual_destructor<qelIView>::value, "");
static_assert(std::is_abstract<qelIObserver>::value && std::has_virtual_destructor<qelIObserver>::value, "");
static_assert(std::is_abstract<qelIObservable>::value && std::has_virtual_destructor<qelIObservable>::value, "");
// Because qelAbstractView stays abstract, no object of it can be declared; the view cases use
// RecordingView and PlainView instead.
static_assert(std::is_abstract<qelAbstractView>::value, "isUpdateDeferred and updateView are the derived view's");
// The other three bases must be concrete, since the fixtures below declare them directly, copy
// them and assign them.
static_assert(!std::is_abstract<qelAbstractController>::value && !std::is_abstract<qelAbstractModel>::value &&
                  !std::is_abstract<qelAbstractObservable>::value,
              "every operation implemented");

namespace
{
// The most milliseconds a wait that should succeed may take; it only bounds how long a hang stalls
// the run.
const int kBoundMs = 5000;
// How long a thread that should be blocked is given to (wrongly) get through.
const int kBlockedMs = 50;

using Log = std::vector<std::string>;

// A view that logs its calls; by default it updates rather than defers.
class RecordingView : public qelAbstractView
{
public:
    RecordingView() = default;
    // isUpdateDeferred returns deferred as given; the cases use zero, positive and negative
    // values.
    RecordingView(std::string name, Log* log, sint32 deferred = 0)
        : mName(std::move(name)), mLog(log), mDeferred(deferred)
    {
    }

    sint32 isUpdateDeferred() override { return mDeferred; }
    void updateView() override { called("update "); }
    // The call is logged even when the flag keeps its value, then passed to the base, whose flag
    // isViewDirty reports.
    void setViewDirty(bool dirty) override
    {
        if (mLog != nullptr)
        {
            mLog->push_back("dirty " + mName);
        }
        qelAbstractView::setViewDirty(dirty);
    }

    std::string mName;
    Log* mLog = nullptr;
    sint32 mDeferred = 0;
    // Run once, at the first update.
    std::function<void()> mOnFirstCall;

private:
    // Logs what followed by the name, such as "update a", then runs a pending first-call action.
    void called(const char* what)
    {
        if (mLog != nullptr)
        {
            mLog->push_back(what + mName);
        }
        if (mOnFirstCall)
        {
            // The action is moved out and the member emptied before it runs, so a nested
            // notification that reaches this partner again does not run it a second time.
            std::function<void()> action = std::move(mOnFirstCall);
            mOnFirstCall = nullptr;
            action();
        }
    }
};

// An observer that logs its calls and who notified it.
class RecordingObserver : public qelIObserver
{
public:
    RecordingObserver() = default;
    RecordingObserver(std::string name, Log* log) : mName(std::move(name)), mLog(log) {}

    // Every notifying observable is kept in order, so a test can check that each subject passes
    // itself.
    void onNotify(qelIObservable* observable) override
    {
        mSeen.push_back(observable);
        if (mLog != nullptr)
        {
            mLog->push_back("update " + mName);
        }
        if (mOnFirstCall)
        {
            // The same one-shot handling as the view's: emptied before running, so re-entry from
            // inside the action finds nothing pending.
            std::function<void()> action = std::move(mOnFirstCall);
            mOnFirstCall = nullptr;
            action();
        }
    }

    std::string mName;
    Log* mLog = nullptr;
    std::vector<qelIObservable*> mSeen;
    std::function<void()> mOnFirstCall;
};

// ---- Registries ----------------------------------------------------------------------------------

// How a derived single removal misbehaves, from its atCall-th call (1 for the first) on.
enum class Removal
{
    Plain,            // the base's removal
    Refuses,          // answers false, removes nothing
    ClaimsOnly,       // answers true, removes nothing
    PutsBack,         // removes, appends the same partner again, answers true
    RemovesAndRefuses // removes, answers false
};

// Records each call of a derived single removal and decides, from the call count, whether it acts
// like the base or misbehaves.
struct RemovalPolicy
{
    Removal removal = Removal::Plain;
    size_t atCall = 0;
    std::vector<const void*> calls; // the partner each call got
    std::vector<bool> argWasFirst;  // whether it was the list's first entry then

    // base removes, add appends, first is the list's first entry (null when empty).
    template <class P>
    bool run(P* partner, P* first, const std::function<bool()>& base, const std::function<void()>& add)
    {
        calls.push_back(partner);
        argWasFirst.push_back(partner == first);
        // calls already holds this call. With atCall 2, the first call (size 1) acts as Plain and
        // the second and later calls misbehave; atCall 0 misbehaves from the first call on.
        const Removal now = calls.size() >= atCall ? removal : Removal::Plain;
        switch (now)
        {
        case Removal::Plain:
            return base();
        case Removal::Refuses:
            return false;
        case Removal::ClaimsOnly:
            return true;
        // The list keeps its length but changes order: removing 1 from {1, 2} and appending it
        // again gives {2, 1}.
        case Removal::PutsBack:
            base();
            add();
            return true;
        case Removal::RemovesAndRefuses:
            base();
            return false;
        }
        // Reached only for a value outside the enumerators, since each listed case returns above.
        return false;
    }
};

// The list's first entry, or null when empty. The overrides take it before the base removal runs,
// so it describes the list as the call found it.
template <class List, class P>
P* firstOf(const List& list)
{
    return list.empty() ? nullptr : list.get(0);
}

// One registry of partners: how to build it, its partners and its operations, so that the cases
// below run on the controller, the model and the observable alike.
struct ControllerRegistry
{
    using Partner = qelIModel;
    using PartnerObject = qelAbstractModel;
    using List = qelListIModel;
    // Overrides the virtual single removal, so every removal passes through policy and is
    // recorded, including those made by removeModels.
    class Object : public qelAbstractController
    {
    public:
        bool removeModel(qelIModel* model) override
        {
            return policy.run<qelIModel>(
                model, firstOf<List, qelIModel>(getModels()), [&] { return qelAbstractController::removeModel(model); },
                [&] { addModel(model); });
        }
        RemovalPolicy policy;
    };
    static void add(Object& object, Partner* partner) { object.addModel(partner); }
    static bool remove(Object& object, Partner* partner) { return object.removeModel(partner); }
    static bool removeAll(Object& object) { return object.removeModels(); }
    static List get(Object& object) { return object.getModels(); }
};

struct ModelRegistry
{
    using Partner = qelIView;
    using PartnerObject = RecordingView;
    using List = qelListIView;
    class Object : public qelAbstractModel
    {
    public:
        bool removeView(qelIView* view) override
        {
            return policy.run<qelIView>(
                view, firstOf<List, qelIView>(getViews()), [&] { return qelAbstractModel::removeView(view); },
                [&] { addView(view); });
        }
        RemovalPolicy policy;
    };
    static void add(Object& object, Partner* partner) { object.addView(partner); }
    static bool remove(Object& object, Partner* partner) { return object.removeView(partner); }
    static bool removeAll(Object& object) { return object.removeViews(); }
    static List get(Object& object) { return object.getViews(); }
};

struct ObservableRegistry
{
    using Partner = qelIObserver;
    using PartnerObject = RecordingObserver;
    using List = qelListIObserver;
    class Object : public qelAbstractObservable
    {
    public:
        bool removeObserver(qelIObserver* observer) override
        {
            return policy.run<qelIObserver>(
                observer, firstOf<List, qelIObserver>(getObservers()),
                [&] { return qelAbstractObservable::removeObserver(observer); }, [&] { addObserver(observer); });
        }
        RemovalPolicy policy;
    };
    static void add(Object& object, Partner* partner) { object.addObserver(partner); }
    static bool remove(Object& object, Partner* partner) { return object.removeObserver(partner); }
    static bool removeAll(Object& object) { return object.removeObservers(); }
    static List get(Object& object) { return object.getObservers(); }
};

// Gives the suffixes for the typed test names; gtest passes the type's index, which is not used.
struct RegistryNames
{
    template <class R>
    static std::string GetName(int)
    {
        if (std::is_same<R, ControllerRegistry>::value)
        {
            return "Controller";
        }
        return std::is_same<R, ModelRegistry>::value ? "Model" : "Observable";
    }
};

template <class R>
class qelPatternsRegistry : public ::testing::Test
{
protected:
    using Partner = typename R::Partner;

    // Partner k of the fixture; -1 is null.
    Partner* partner(int k) { return k < 0 ? nullptr : static_cast<Partner*>(&mPartners[k]); }

    // Maps each list entry back to its fixture index: -1 for null, 0 to 2 for the partners, and -2
    // for any other pointer, so a stray entry shows up in a failed comparison.
    std::vector<int> indicesOf(const typename R::List& list)
    {
        std::vector<int> out;
        for (uint32 i = 0; i < list.size(); ++i)
        {
            int index = -2;
            for (int k = -1; k < 3; ++k)
            {
                if (partner(k) == list.get(i))
                {
                    index = k;
                }
            }
            out.push_back(index);
        }
        return out;
    }

    // The same mapping for the recorded removal arguments, compared as untyped addresses.
    std::vector<int> indicesOf(const std::vector<const void*>& calls)
    {
        std::vector<int> out;
        for (const void* call : calls)
        {
            int index = -2;
            for (int k = -1; k < 3; ++k)
            {
                if (static_cast<const void*>(partner(k)) == call)
                {
                    index = k;
                }
            }
            out.push_back(index);
        }
        return out;
    }

    // These are fixture members, so the partners outlive every registry object a case builds
    // locally.
    typename R::PartnerObject mPartners[3];
};

using Registries = ::testing::Types<ControllerRegistry, ModelRegistry, ObservableRegistry>;
TYPED_TEST_SUITE(qelPatternsRegistry, Registries, RegistryNames);

// One step: 'a' adds, 'r' removes (answer expected), 'R' removes all (answer expected).
struct Step
{
    // For 'a' the answer is not checked; partner -1 means a null partner.
    char op;
    int partner;
    bool answer;
};

TYPED_TEST(qelPatternsRegistry, AddAndRemoveKeepOrderAndDuplicates)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> after;
    };
    // In the duplicate cases, removal takes the first equal entry: {0, 1, 0} minus 0 leaves {1,
    // 0}. A partner added twice needs two removals, and the third answers false.
    const Case cases[] = {
        {"a new registry is empty", {}, {}},
        {"adding appends in order", {{'a', 0, true}, {'a', 1, true}, {'a', 2, true}}, {0, 1, 2}},
        {"null is held as any pointer", {{'a', -1, true}, {'a', 0, true}}, {-1, 0}},
        {"removal takes the first equal entry",
         {{'a', 0, true}, {'a', 1, true}, {'a', 0, true}, {'r', 0, true}},
         {1, 0}},
        {"a partner added twice needs two removals",
         {{'a', 1, true}, {'a', 1, true}, {'r', 1, true}, {'r', 1, true}, {'r', 1, false}},
         {}},
        {"removing one never added changes nothing", {{'a', 0, true}, {'a', 1, true}, {'r', 2, false}}, {0, 1}},
        {"removing from an empty registry", {{'r', 0, false}}, {}},
        {"removing null", {{'a', 0, true}, {'a', -1, true}, {'r', -1, true}}, {0}},
        {"removing all of an empty registry", {{'R', 0, true}}, {}},
        {"removing all", {{'a', 0, true}, {'a', 2, true}, {'a', 0, true}, {'R', 0, true}}, {}},
        {"adding after removing all", {{'a', 0, true}, {'R', 0, true}, {'a', 1, true}}, {1}},
    };
    // Each case starts from a new, empty registry object.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        typename TypeParam::Object object;
        for (const Step& step : c.steps)
        {
            // Names the step in failure messages, such as "a1" or "r-1".
            SCOPED_TRACE(std::string(1, step.op) + std::to_string(step.partner));
            switch (step.op)
            {
            case 'a':
                TypeParam::add(object, this->partner(step.partner));
                break;
            case 'r':
                EXPECT_EQ(step.answer, TypeParam::remove(object, this->partner(step.partner)));
                break;
            // Any other op, here 'R', removes all.
            default:
                EXPECT_EQ(step.answer, TypeParam::removeAll(object));
                break;
            }
        }
        EXPECT_EQ(c.after, this->indicesOf(TypeParam::get(object)));
    }
}

// Removing all goes through the virtual single removal, always with the entry then first, and
// stops with false at a removal that refuses or leaves the list as long.
TYPED_TEST(qelPatternsRegistry, RemoveAllAsksTheDerivedRemovalAndStopsAtARefusal)
{
    struct Case
    {
        const char* name;
        std::vector<int> before;
        Removal removal;
        size_t atCall;
        bool answer;
        std::vector<int> calls;
        std::vector<int> after;
    };
    // Traced: "refuses the second" removes 0, is refused at 1 and stops, leaving {1, 2}. "claims a
    // removal" answers true but leaves the list as long, so removeAll answers false. "removes the
    // last" answers false with an empty list.
    const Case cases[] = {
        {"empty", {}, Removal::Plain, 0, true, {}, {}},
        {"three partners", {0, 1, 2}, Removal::Plain, 0, true, {0, 1, 2}, {}},
        {"duplicates", {1, 1, 0}, Removal::Plain, 0, true, {1, 1, 0}, {}},
        {"refuses the first", {0, 1, 2}, Removal::Refuses, 1, false, {0}, {0, 1, 2}},
        {"refuses the second", {0, 1, 2}, Removal::Refuses, 2, false, {0, 1}, {1, 2}},
        {"claims a removal it did not make", {0, 1, 2}, Removal::ClaimsOnly, 1, false, {0}, {0, 1, 2}},
        {"removes and puts back", {0, 1, 2}, Removal::PutsBack, 2, false, {0, 1}, {2, 1}},
        {"removes the last and answers false", {0, 1, 2}, Removal::RemovesAndRefuses, 3, false, {0, 1, 2}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        typename TypeParam::Object object;
        for (int k : c.before)
        {
            TypeParam::add(object, this->partner(k));
        }
        // The policy is set after filling, so only removals made by removeAll count toward atCall.
        object.policy.removal = c.removal;
        object.policy.atCall = c.atCall;

        EXPECT_EQ(c.answer, TypeParam::removeAll(object));
        EXPECT_EQ(c.calls, this->indicesOf(object.policy.calls));
        // Each recorded call got the entry that was first in the list at that moment.
        EXPECT_EQ(std::vector<bool>(c.calls.size(), true), object.policy.argWasFirst);
        EXPECT_EQ(c.after, this->indicesOf(TypeParam::get(object)));
    }
}

TYPED_TEST(qelPatternsRegistry, TheListGivenOutIsACopy)
{
    typename TypeParam::Object object;
    TypeParam::add(object, this->partner(0));
    TypeParam::add(object, this->partner(1));

    // Changing the returned list must leave the object's own list as it was.
    typename TypeParam::List copy = TypeParam::get(object);
    copy.clear();
    copy.add(this->partner(2));

    EXPECT_EQ((std::vector<int>{0, 1}), this->indicesOf(TypeParam::get(object)));
}

// Copies name the same partners, and change apart from then on.
TYPED_TEST(qelPatternsRegistry, CopiesAndAssignmentCopyTheList)
{
    struct Case
    {
        const char* name;
        bool assign;
    };
    const Case cases[] = {{"copy-constructed", false}, {"assigned", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        typename TypeParam::Object source;
        TypeParam::add(source, this->partner(0));
        TypeParam::add(source, this->partner(1));
        std::unique_ptr<typename TypeParam::Object> copy;
        if (c.assign)
        {
            // The assigned object holds partner 2 beforehand, so the assignment must replace its
            // list rather than append to it.
            copy.reset(new typename TypeParam::Object);
            TypeParam::add(*copy, this->partner(2));
            *copy = source;
        }
        else
        {
            copy.reset(new typename TypeParam::Object(source));
        }
        EXPECT_EQ((std::vector<int>{0, 1}), this->indicesOf(TypeParam::get(*copy)));

        // From here each side changes alone: the copy gains 2 and the source loses 0, and neither
        // sees the other's change.
        TypeParam::add(*copy, this->partner(2));
        EXPECT_TRUE(TypeParam::remove(source, this->partner(0)));
        EXPECT_EQ((std::vector<int>{1}), this->indicesOf(TypeParam::get(source)));
        EXPECT_EQ((std::vector<int>{0, 1, 2}), this->indicesOf(TypeParam::get(*copy)));
    }
}

TYPED_TEST(qelPatternsRegistry, SelfAssignmentChangesNothing)
{
    typename TypeParam::Object object;
    TypeParam::add(object, this->partner(0));
    TypeParam::add(object, this->partner(1));
    // Assigning through a reference makes this a self-assignment at run time.
    typename TypeParam::Object& same = object;

    object = same;

    EXPECT_EQ((std::vector<int>{0, 1}), this->indicesOf(TypeParam::get(object)));
    // Locking and unlocking afterwards checks that the object's lock survived the self-assignment.
    object.lock();
    object.unlock();
}

// ---- Notification --------------------------------------------------------------------------------

// A subject and its partners as the notification cases see them.
struct ModelSubject
{
    using Subject = qelAbstractModel;
    using Partner = RecordingView;
    static void add(Subject& subject, Partner* partner) { subject.addView(partner); }
    static bool remove(Subject& subject, Partner* partner) { return subject.removeView(partner); }
    static bool removeAll(Subject& subject) { return subject.removeViews(); }
    static uint32 size(Subject& subject) { return subject.getViews().size(); }
    static void notify(Subject& subject) { subject.notifyViews(); }
    // Maps the registered partners to their names; the casts succeed because only RecordingViews
    // are added in these cases.
    static std::vector<std::string> names(Subject& subject)
    {
        std::vector<std::string> out;
        const qelListIView views = subject.getViews();
        for (uint32 i = 0; i < views.size(); ++i)
        {
            out.push_back(dynamic_cast<RecordingView*>(views.get(i))->mName);
        }
        return out;
    }
};

struct ObservableSubject
{
    using Subject = qelAbstractObservable;
    using Partner = RecordingObserver;
    static void add(Subject& subject, Partner* partner) { subject.addObserver(partner); }
    static bool remove(Subject& subject, Partner* partner) { return subject.removeObserver(partner); }
    static bool removeAll(Subject& subject) { return subject.removeObservers(); }
    static uint32 size(Subject& subject) { return subject.getObservers().size(); }
    static void notify(Subject& subject) { subject.notifyObservers(); }
    // Same as the model's, for observers; only RecordingObservers are added.
    static std::vector<std::string> names(Subject& subject)
    {
        std::vector<std::string> out;
        const qelListIObserver observers = subject.getObservers();
        for (uint32 i = 0; i < observers.size(); ++i)
        {
            out.push_back(dynamic_cast<RecordingObserver*>(observers.get(i))->mName);
        }
        return out;
    }
};

struct SubjectNames
{
    template <class S>
    static std::string GetName(int)
    {
        return std::is_same<S, ModelSubject>::value ? "Model" : "Observable";
    }
};

template <class S>
class qelPatternsNotification : public ::testing::Test
{
};

using Subjects = ::testing::Types<ModelSubject, ObservableSubject>;
TYPED_TEST_SUITE(qelPatternsNotification, Subjects, SubjectNames);

// What a partner does, on this thread, when it is first notified.
enum class Action
{
    AddD,         // adds d
    RemoveSelf,   // removes itself
    RemoveTarget, // removes the partner named by target
    RemoveAll,    // removes all
    ReadList,     // logs the size of the list it reads
    NotifyAgain   // notifies again from inside
};

// Each case notifies once. The actor's first-call action changes the subject from inside the pass,
// and the log records the notifications in order.
TYPED_TEST(qelPatternsNotification, PartnersChangingTheListDuringANotification)
{
    struct Case
    {
        const char* name;
        std::vector<int> registered; // of a, b, c, d
        int actor;
        Action action;
        int target;
        Log log;
        std::vector<std::string> after;
    };
    // The expected logs match a pass that walks the live list by position. When a removes itself,
    // b moves to position 0 and the pass continues at position 1, now c. When b removes a, c moves
    // to position 1, which was already passed.
    const Case cases[] = {
        {"in registration order, duplicates twice",
         {0, 1, 0},
         3,
         Action::ReadList,
         0,
         {"update a", "update b", "update a"},
         {"a", "b", "a"}},
        {"one added is notified in the same pass",
         {0, 1},
         0,
         Action::AddD,
         0,
         {"update a", "update b", "update d"},
         {"a", "b", "d"}},
        {"one added by the last is notified in the same pass",
         {0, 1},
         1,
         Action::AddD,
         0,
         {"update a", "update b", "update d"},
         {"a", "b", "d"}},
        {"one removing itself makes the next miss this pass",
         {0, 1, 2},
         0,
         Action::RemoveSelf,
         0,
         {"update a", "update c"},
         {"b", "c"}},
        {"one removing an earlier one makes the next miss this pass",
         {0, 1, 2},
         1,
         Action::RemoveTarget,
         0,
         {"update a", "update b"},
         {"b", "c"}},
        {"one removing a later one", {0, 1, 2}, 0, Action::RemoveTarget, 2, {"update a", "update b"}, {"a", "b"}},
        {"one removing all ends the pass", {0, 1, 2}, 0, Action::RemoveAll, 0, {"update a"}, {}},
        {"one reading the list", {0, 1}, 0, Action::ReadList, 0, {"update a", "size 2", "update b"}, {"a", "b"}},
        {"one notifying again from inside",
         {0, 1},
         0,
         Action::NotifyAgain,
         0,
         {"update a", "update a", "update b", "update b"},
         {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log log;
        typename TypeParam::Subject subject;
        // Each partner gets its name and the shared log; d joins the list only through AddD.
        typename TypeParam::Partner partners[4] = {{"a", &log}, {"b", &log}, {"c", &log}, {"d", &log}};
        for (int k : c.registered)
        {
            TypeParam::add(subject, &partners[k]);
        }
        // In the first case the actor is d, which is never registered, so its action never runs
        // and the case checks plain order.
        typename TypeParam::Partner* actor = &partners[c.actor];
        typename TypeParam::Partner* target = &partners[c.target];
        switch (c.action)
        {
        case Action::AddD:
            // The lambdas capture by reference; subject, partners and log all live until the end
            // of this iteration, after the notification.
            actor->mOnFirstCall = [&] { TypeParam::add(subject, &partners[3]); };
            break;
        case Action::RemoveSelf:
            actor->mOnFirstCall = [&] { EXPECT_TRUE(TypeParam::remove(subject, actor)); };
            break;
        case Action::RemoveTarget:
            actor->mOnFirstCall = [&] { EXPECT_TRUE(TypeParam::remove(subject, target)); };
            break;
        case Action::RemoveAll:
            actor->mOnFirstCall = [&] { EXPECT_TRUE(TypeParam::removeAll(subject)); };
            break;
        case Action::ReadList:
            // Reading the list from inside the pass, on the same thread, is expected not to block.
            actor->mOnFirstCall = [&] { log.push_back("size " + std::to_string(TypeParam::size(subject))); };
            break;
        case Action::NotifyAgain:
            // The nested pass covers the whole list. a's action is already spent, so it does not
            // recurse again, and the outer pass then goes on with b.
            actor->mOnFirstCall = [&] { TypeParam::notify(subject); };
            break;
        }

        TypeParam::notify(subject);

        EXPECT_EQ(c.log, log);
        EXPECT_EQ(c.after, TypeParam::names(subject));
    }
}

// A partner may assign the subject it is notified by: the pass goes on over the new list, and
// the lock entered is the one left.
TYPED_TEST(qelPatternsNotification, APartnerAssigningTheSubject)
{
    // a, notified by subject, assigns other to it. The pass continues at position 1 of the new
    // list {b, c}, so c is notified and b is not.
    Log log;
    typename TypeParam::Subject subject;
    typename TypeParam::Subject other;
    typename TypeParam::Partner a("a", &log), b("b", &log), c("c", &log);
    TypeParam::add(subject, &a);
    TypeParam::add(other, &b);
    TypeParam::add(other, &c);
    a.mOnFirstCall = [&] { subject = other; };

    TypeParam::notify(subject);

    EXPECT_EQ((Log{"update a", "update c"}), log);
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), TypeParam::names(subject));
    // With this thread holding other's lock, a thread locking subject is expected to block, which
    // shows subject now shares other's lock.
    other.lock();
    qeltest::Worker locker([&] {
        subject.lock();
        subject.unlock();
    });
    EXPECT_FALSE(locker.doneWithin(kBlockedMs)) << "the subject took up the other's lock";
    other.unlock();
    EXPECT_TRUE(locker.doneWithin(kBoundMs));
}

// Another thread changing the list waits until the notification has ended.
TYPED_TEST(qelPatternsNotification, OtherThreadsWaitForTheNotification)
{
    // A handshake with the notifier thread: inside says the notification reached the blocker, and
    // release lets the blocker return.
    std::mutex gate;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    typename TypeParam::Subject subject;
    typename TypeParam::Partner blocker, late;
    blocker.mOnFirstCall = [&] {
        std::unique_lock<std::mutex> hold(gate);
        inside = true;
        changed.notify_all();
        // Keeps the notification open until release, bounded so a failure cannot hang the run;
        // wait_for drops gate while it waits.
        changed.wait_for(hold, std::chrono::milliseconds(kBoundMs), [&] { return release; });
    };
    TypeParam::add(subject, &blocker);

    qeltest::Worker notifier([&] { TypeParam::notify(subject); });
    {
        std::unique_lock<std::mutex> hold(gate);
        // Ends the test if the notifier never gets inside within the bound.
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::milliseconds(kBoundMs), [&] { return inside; }));
    }
    // Started while the notifier is held inside the blocker's notification, so this add is
    // expected to wait.
    qeltest::Worker adder([&] { TypeParam::add(subject, &late); });
    EXPECT_FALSE(adder.doneWithin(kBlockedMs)) << "added during another thread's notification";
    {
        std::lock_guard<std::mutex> hold(gate);
        // Set under gate so the blocker's predicate sees it when woken.
        release = true;
        changed.notify_all();
    }
    EXPECT_TRUE(notifier.doneWithin(kBoundMs));
    EXPECT_TRUE(adder.doneWithin(kBoundMs));
    // Once the add went through, both blocker and late are registered.
    EXPECT_EQ(2u, TypeParam::size(subject));
}

// A partner that throws leaves the subject unlocked for other threads.
TYPED_TEST(qelPatternsNotification, APartnerThatThrowsLeavesTheLock)
{
    typename TypeParam::Subject subject;
    typename TypeParam::Partner thrower;
    // The exception leaves the partner's notification, and the test expects it to reach the caller
    // of notify.
    thrower.mOnFirstCall = [] { throw std::runtime_error("partner failed"); };
    TypeParam::add(subject, &thrower);

    EXPECT_THROW(TypeParam::notify(subject), std::runtime_error);

    // A second thread can take the lock only if it was released while the exception unwound.
    qeltest::Worker locker([&] {
        subject.lock();
        subject.unlock();
    });
    EXPECT_TRUE(locker.doneWithin(kBoundMs));
}

// A deferring view, with any nonzero value, is only flagged dirty. A non-deferring view is
// updated, and the update leaves its flag as it was, neither set nor cleared.
TEST(qelAbstractModel, NotifyViewsUpdatesOrFlagsEachView)
{
    struct ViewSetup
    {
        sint32 deferred;
        bool dirtyBefore;
    };
    struct Case
    {
        const char* name;
        std::vector<ViewSetup> views; // registered as a, b, c in order
        Log log;
        std::vector<bool> dirtyAfter;
    };
    const Case cases[] = {
        {"no views", {}, {}, {}},
        {"a deferring view is only flagged", {{1, false}}, {"dirty a"}, {true}},
        {"any nonzero defers", {{-7, false}}, {"dirty a"}, {true}},
        {"a deferring dirty view is flagged again", {{1, true}}, {"dirty a"}, {true}},
        {"an updated clean view stays clean", {{0, false}}, {"update a"}, {false}},
        {"an updated dirty view stays dirty", {{0, true}}, {"update a"}, {true}},
        {"mixed, in order",
         {{0, false}, {2, false}, {0, true}},
         {"update a", "dirty b", "update c"},
         {false, true, true}},
    };
    const char* names[] = {"a", "b", "c"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log log;
        std::vector<std::unique_ptr<RecordingView>> views;
        qelAbstractModel model;
        for (size_t k = 0; k < c.views.size(); ++k)
        {
            // Built without a log so the setup call of setViewDirty below is not recorded; the log
            // is attached afterwards.
            views.emplace_back(new RecordingView(names[k], nullptr, c.views[k].deferred));
            views.back()->setViewDirty(c.views[k].dirtyBefore);
            views.back()->mLog = &log;
            model.addView(views.back().get());
        }

        model.notifyViews();

        EXPECT_EQ(c.log, log);
        std::vector<bool> dirty;
        for (const std::unique_ptr<RecordingView>& view : views)
        {
            dirty.push_back(view->isViewDirty());
        }
        EXPECT_EQ(c.dirtyAfter, dirty);
    }
}

TEST(qelAbstractObservable, NotifyObserversPassesItselfInRegistrationOrder)
{
    Log log;
    RecordingObserver a("a", &log), b("b", &log);
    qelAbstractObservable observable;
    qelAbstractObservable other;
    // b is registered twice, so one pass notifies it twice; a, registered with both subjects, is
    // notified once by each.
    observable.addObserver(&b);
    observable.addObserver(&a);
    observable.addObserver(&b);
    other.addObserver(&a);

    observable.notifyObservers();
    other.notifyObservers();

    EXPECT_EQ((Log{"update b", "update a", "update b", "update a"}), log);
    qelIObservable* const self = &observable;
    // mSeen shows that each subject passes itself as the qelIObservable.
    EXPECT_EQ((std::vector<qelIObservable*>{self, self}), b.mSeen);
    EXPECT_EQ((std::vector<qelIObservable*>{self, static_cast<qelIObservable*>(&other)}), a.mSeen);
}

TEST(qelAbstractView, ControllerAndDirtyFlag)
{
    qelAbstractController controller;
    RecordingView view;
    EXPECT_EQ(nullptr, view.getController());
    EXPECT_FALSE(view.isViewDirty());

    view.setController(&controller);
    view.setViewDirty(true);
    EXPECT_EQ(static_cast<qelIController*>(&controller), view.getController());
    EXPECT_TRUE(view.isViewDirty());
    // Setting a view's controller leaves the controller's model list empty.
    EXPECT_EQ(0u, controller.getModels().size()) << "neither registers with the other";

    // Copy construction and assignment both take over the controller pointer and the dirty flag.
    RecordingView copy(view);
    RecordingView assigned;
    assigned = view;
    for (RecordingView* other : {&copy, &assigned})
    {
        EXPECT_EQ(static_cast<qelIController*>(&controller), other->getController());
        EXPECT_TRUE(other->isViewDirty());
    }

    view.setController(nullptr);
    view.setViewDirty(false);
    EXPECT_EQ(nullptr, view.getController());
    EXPECT_FALSE(view.isViewDirty());
    EXPECT_TRUE(copy.isViewDirty()) << "the flag is copied, not shared";
}

// ---- The lock that copies share ------------------------------------------------------------------

class PlainView : public qelAbstractView
{
public:
    // A minimal concrete view for the lock cases: it never defers and its update does nothing.
    sint32 isUpdateDeferred() override { return 0; }
    void updateView() override {}
};

struct LockNames
{
    template <class T>
    static std::string GetName(int)
    {
        if (std::is_same<T, qelAbstractController>::value)
        {
            return "Controller";
        }
        if (std::is_same<T, qelAbstractModel>::value)
        {
            return "Model";
        }
        return std::is_same<T, PlainView>::value ? "View" : "Observable";
    }
};

template <class T>
class qelPatternsSharedLock : public ::testing::Test
{
};

using Lockables = ::testing::Types<qelAbstractController, qelAbstractModel, PlainView, qelAbstractObservable>;
TYPED_TEST_SUITE(qelPatternsSharedLock, Lockables, LockNames);

enum class Made
{
    Copied,     // copy-constructed from the original
    Assigned,   // had a lock of its own, then assigned from the original
    Independent // made apart: its lock is its own
};

// Copied shares the original's lock from the start. Assigned starts with its own lock and takes
// the original's by assignment. Independent is a fresh object.
template <class T>
std::unique_ptr<T> make(Made made, T& original)
{
    switch (made)
    {
    case Made::Copied:
        return std::unique_ptr<T>(new T(original));
    case Made::Assigned:
    {
        std::unique_ptr<T> other(new T);
        *other = original;
        return other;
    }
    case Made::Independent:
        break;
    }
    // Reached for Independent, whose object shares nothing with the original.
    return std::unique_ptr<T>(new T);
}

TYPED_TEST(qelPatternsSharedLock, ACopysLockExcludesTheOriginals)
{
    struct Case
    {
        const char* name;
        Made made;
        bool originalHolds; // else the other holds and the original is tried
        bool excluded;
    };
    const Case cases[] = {
        {"copy-constructed, the original holds", Made::Copied, true, true},
        {"copy-constructed, the copy holds", Made::Copied, false, true},
        {"assigned, the original holds", Made::Assigned, true, true},
        {"assigned, the assigned one holds", Made::Assigned, false, true},
        {"independent objects", Made::Independent, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypeParam original;
        std::unique_ptr<TypeParam> other = make(c.made, original);
        // holder takes the lock on this thread and tried is locked from another thread; the worker
        // must wait exactly when the two share a lock.
        TypeParam& holder = c.originalHolds ? original : *other;
        TypeParam& tried = c.originalHolds ? *other : original;

        holder.lock();
        holder.lock(); // re-entrant: left twice below
        qeltest::Worker locker([&] {
            tried.lock();
            tried.unlock();
        });
        // Two locks need two unlocks: after the first the worker must still be blocked, after the
        // second it gets through.
        if (c.excluded)
        {
            EXPECT_FALSE(locker.doneWithin(kBlockedMs));
            holder.unlock();
            EXPECT_FALSE(locker.doneWithin(kBlockedMs)) << "entered twice, left once";
            holder.unlock();
            EXPECT_TRUE(locker.doneWithin(kBoundMs));
        }
        else
        {
            // With independent objects, the worker gets through while holder holds its own lock.
            EXPECT_TRUE(locker.doneWithin(kBoundMs));
            holder.unlock();
            holder.unlock();
        }
    }
}

// The lock lives as long as any object holding it; an assigned object lets its former lock go.
TYPED_TEST(qelPatternsSharedLock, DestroyingInEitherOrder)
{
    struct Case
    {
        const char* name;
        Made made;
        bool originalFirst;
    };
    const Case cases[] = {
        {"copy-constructed, original destroyed first", Made::Copied, true},
        {"copy-constructed, copy destroyed first", Made::Copied, false},
        {"assigned, original destroyed first", Made::Assigned, true},
        {"assigned, assigned one destroyed first", Made::Assigned, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // third is copied from other, so it shares the lock, then assigned from a temporary. That
        // must give it the temporary's lock and make it drop the shared one.
        std::unique_ptr<TypeParam> original(new TypeParam);
        std::unique_ptr<TypeParam> other = make(c.made, *original);
        std::unique_ptr<TypeParam> third(new TypeParam(*other)); // a third holder, assigned away below
        *third = TypeParam();

        std::unique_ptr<TypeParam>& first = c.originalFirst ? original : other;
        std::unique_ptr<TypeParam>& survivor = c.originalFirst ? other : original;
        // One sharer is destroyed first, and the survivor's lock must still work.
        first.reset();
        survivor->lock();
        // third no longer shares the survivor's lock, so a thread can take third's lock while the
        // survivor holds its own.
        qeltest::Worker locker([&] {
            third->lock();
            third->unlock();
        });
        EXPECT_TRUE(locker.doneWithin(kBoundMs)) << "the third let the shared lock go";
        survivor->unlock();
        // After both sharers are gone, third's own lock still works.
        survivor.reset();
        third->lock();
        third->unlock();
    }
}
} // namespace
