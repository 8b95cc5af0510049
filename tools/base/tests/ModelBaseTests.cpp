/*
 * Tests ModelBase through a concrete Model that counts its operations and Views that append their
 * names to one shared string, so the string shows which views updated and in what order. The list
 * tests register and unregister in set orders and compare the record. The lock tests use
 * entersWhileHeld, which holds one lock on this thread and checks whether a worker thread gets
 * into another, to tell a shared lock from two separate ones.
 */
#include "IModelView.h"
#include "ModelBase.h"
#include "qelCriticalSection.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
class Model : public ModelBase
{
public:
    // Counts calls, so tests can show that updating never calls it and that calls through the base
    // reach here.
    void modelOperation() override { ++operations; }

    int operations = 0;
};

// Writes its name to a shared record on each update, then runs an optional step.
class View : public IModelView
{
public:
    // Keeps a reference to the record, so the string must outlive the view.
    View(std::string name, std::string& record) : mName(std::move(name)), mRecord(record) {}

    void updateView() override
    {
        mRecord += mName;
        if (onUpdate)
        {
            onUpdate();
        }
    }

    std::function<void()> onUpdate;

private:
    std::string mName;
    std::string& mRecord;
};

// The record of one updateAllViews.
std::string updated(ModelBase& model, std::string& record)
{
    // Cleared first, so the result holds only this pass's names.
    record.clear();
    model.updateAllViews();
    return record;
}

// Whether another thread enters other within ms while this thread holds held. The wait is short
// where the answer should be no (a yes would come at once) and long where it should be yes.
bool entersWhileHeld(QELLIB::qelCriticalSection& held, QELLIB::qelCriticalSection& other, int ms)
{
    // held is taken before the worker starts, so the worker's attempt on other happens while held
    // is owned.
    held.enter();
    bool entered = false;
    {
        qeltest::Worker worker([&other] {
            other.enter();
            other.leave();
        });
        // True only if the worker entered and left other within ms; with a shared lock it stays
        // blocked until held is left below.
        entered = worker.doneWithin(ms);
        // Leaving held lets a blocked worker finish, so the next wait can see it end.
        held.leave();
        // A worker still unfinished after this means the lock never came free.
        EXPECT_TRUE(worker.doneWithin(5000));
    }
    return entered;
}
} // namespace

TEST(ModelBase, RegistrationsAndUpdatesFollowTheListOrder)
{
    std::string record;
    View a("a", record);
    View b("b", record);
    View c("c", record);
    struct Case
    {
        const char* name;
        std::vector<IModelView*> registered;
        std::vector<IModelView*> unregistered;
        const char* expected;
    };
    // For "the earlier entry stays": a, b, a loses its last a, giving a, b, then the second call
    // removes the remaining a, leaving b.
    const Case cases[] = {
        {"no views", {}, {}, ""},
        {"registration order", {&c, &a, &b}, {}, "cab"},
        {"a view registered twice updates twice", {&a, &b, &a}, {}, "aba"},
        {"the later of two equal entries goes", {&a, &b, &a}, {&a}, "ab"},
        {"the earlier entry stays", {&a, &b, &a}, {&a, &a}, "b"},
        {"an unregistered view changes nothing", {&a, &b}, {&c}, "ab"},
        {"unregistering an empty model", {}, {&a}, ""},
        {"unregistering the only entry", {&b}, {&b}, ""},
        {"the middle entry", {&a, &b, &c}, {&b}, "ac"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Model model;
        for (IModelView* view : test.registered)
        {
            model.registerView(view);
        }
        for (IModelView* view : test.unregistered)
        {
            model.unregisterView(view);
        }
        EXPECT_EQ(test.expected, updated(model, record));
        EXPECT_EQ(test.expected, updated(model, record)); // updating changes no list
        // Registering, unregistering and updating never call modelOperation.
        EXPECT_EQ(0, model.operations);
    }
}

TEST(ModelBase, NullIsKeptAsAnEntry)
{
    std::string record;
    View a("a", record);
    Model model;
    // The null entry is removed by unregisterView(nullptr) before any update, so updateAllViews
    // never reaches it.
    model.registerView(nullptr);
    model.registerView(&a);
    model.unregisterView(nullptr);
    EXPECT_EQ("a", updated(model, record));
}

TEST(ModelBase, ReadsTheCountAgainBeforeEachUpdate)
{
    std::string record;
    View a("a", record);
    View b("b", record);
    View c("c", record);
    View added("+", record);
    Model model;
    struct Case
    {
        const char* name;
        std::function<void()> step; // run by b's update
        const char* firstPass;
        const char* secondPass;
    };
    // For "a view removing itself": the list is a, b, c; at position 1 b removes itself, leaving
    // a, c, and the next position 2 equals the size, so the pass ends as "ab" and the next pass
    // gives "ac".
    const Case cases[] = {
        {"a view added during the pass is updated in it", [&] { model.registerView(&added); }, "abc+", "abc+"},
        {"a view removing itself makes the next one miss the pass", [&] { model.unregisterView(&b); }, "ab", "ac"},
        {"removing an earlier entry makes the next one miss the pass", [&] { model.unregisterView(&a); }, "ab", "bc"},
        {"removing a later entry ends the pass early", [&] { model.unregisterView(&c); }, "ab", "ab"},
        {"emptying the list ends the pass",
         [&] {
             model.unregisterView(&c);
             model.unregisterView(&b);
             model.unregisterView(&a);
         },
         "ab", ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Assigning a fresh Model empties the views left by the previous case and takes the new
        // model's lock.
        model = Model();
        model.registerView(&a);
        model.registerView(&b);
        model.registerView(&c);
        // once runs b's step only in the first pass, so the second pass shows the list the step
        // left.
        bool once = true;
        b.onUpdate = [&] {
            if (once)
            {
                once = false;
                test.step();
            }
        };
        EXPECT_EQ(test.firstPass, updated(model, record));
        EXPECT_EQ(test.secondPass, updated(model, record));
    }
}

TEST(ModelBase, CopiesUpdateTheSameViewsFromListsOfTheirOwn)
{
    std::string record;
    View a("a", record);
    View b("b", record);
    Model original;
    original.registerView(&a);
    original.registerView(&b);

    // Assignment replaces assigned's own entry b with original's a, b rather than adding to it.
    Model copy(original);
    Model assigned;
    assigned.registerView(&b);
    assigned = original;
    EXPECT_EQ("ab", updated(copy, record));
    EXPECT_EQ("ab", updated(assigned, record));

    // Each model changes only its own vector: original still updates "ab".
    copy.unregisterView(&a);
    assigned.registerView(&a);
    EXPECT_EQ("ab", updated(original, record));
    EXPECT_EQ("b", updated(copy, record));
    EXPECT_EQ("aba", updated(assigned, record));

    // Self-assignment leaves the list as it was.
    assigned = assigned;
    EXPECT_EQ("aba", updated(assigned, record));
}

TEST(ModelBase, EachNewModelHasALockOfItsOwn)
{
    Model first;
    Model second;
    EXPECT_NE(&first.getCriticalSection(), &second.getCriticalSection());
    EXPECT_EQ(&first.getCriticalSection(), &first.getCriticalSection());
    // Separate locks: the worker enters second while first is held, so the long wait applies.
    EXPECT_TRUE(entersWhileHeld(first.getCriticalSection(), second.getCriticalSection(), 5000));
}

TEST(ModelBase, CopiesShareTheSourcesLock)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<Model>(Model&)> make;
    };
    const Case cases[] = {
        {"copy-constructed", [](Model& source) { return std::unique_ptr<Model>(new Model(source)); }},
        {"assigned",
         [](Model& source) {
             std::unique_ptr<Model> target(new Model());
             *target = source;
             return target;
         }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Model original;
        std::unique_ptr<Model> copy = test.make(original);
        EXPECT_EQ(&original.getCriticalSection(), &copy->getCriticalSection());
        // With one shared lock the worker stays blocked while the other holder has it, whichever
        // model entered first.
        EXPECT_FALSE(entersWhileHeld(copy->getCriticalSection(), original.getCriticalSection(), 100));
        EXPECT_FALSE(entersWhileHeld(original.getCriticalSection(), copy->getCriticalSection(), 100));
    }
}

TEST(ModelBase, CopiesKeepCountsRightAcrossThreads)
{
    Model original;
    Model copy(original);
    long long counter = 0; // not atomic: only the shared lock keeps the count right
    {
        std::vector<std::unique_ptr<qeltest::Worker>> workers;
        // Two workers per model, each adding 20000 under its model's lock: 4 × 20000 = 80000 only
        // if workers on both models exclude each other.
        for (Model* model : {&original, &copy, &original, &copy})
        {
            workers.emplace_back(new qeltest::Worker([model, &counter] {
                for (int i = 0; i < 20000; ++i)
                {
                    model->getCriticalSection().enter();
                    ++counter;
                    model->getCriticalSection().leave();
                }
            }));
        }
        for (auto& worker : workers)
        {
            EXPECT_TRUE(worker->doneWithin(30000));
        }
    }
    EXPECT_EQ(80000, counter);
}

TEST(ModelBase, TheSharedLockOutlivesEachHolder)
{
    struct Case
    {
        const char* name;
        bool originalFirst;
    };
    const Case cases[] = {{"original destroyed first", true}, {"copy destroyed first", false}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::unique_ptr<Model> original(new Model());
        std::unique_ptr<Model> copy(new Model(*original));
        // first and last refer to the unique_ptrs themselves, so resetting first destroys that
        // model.
        std::unique_ptr<Model>& first = test.originalFirst ? original : copy;
        std::unique_ptr<Model>& last = test.originalFirst ? copy : original;
        first->getCriticalSection().enter();
        first->getCriticalSection().leave();
        // Destroying one holder drops one share of the lock; the other model still holds it.
        first.reset();
        // The survivor's lock still works, also from another thread.
        last->getCriticalSection().enter();
        last->getCriticalSection().leave();
        {
            QELLIB::qelCriticalSection& lock = last->getCriticalSection();
            qeltest::Worker worker([&lock] {
                lock.enter();
                lock.leave();
            });
            EXPECT_TRUE(worker.doneWithin(5000));
        }
        last.reset();
    }
}

TEST(ModelBase, AssignmentDropsTheOldLockForTheSources)
{
    Model a;
    Model b(a); // shares a's lock
    Model c;
    QELLIB::qelCriticalSection* aLock = &a.getCriticalSection();
    b = c;
    EXPECT_EQ(&c.getCriticalSection(), &b.getCriticalSection());
    EXPECT_EQ(aLock, &a.getCriticalSection()); // still a's, held by a alone now
    EXPECT_FALSE(entersWhileHeld(b.getCriticalSection(), c.getCriticalSection(), 100));
    // a and b no longer share, so the worker enters b's lock (now c's) while a's is held.
    EXPECT_TRUE(entersWhileHeld(a.getCriticalSection(), b.getCriticalSection(), 5000));

    // The last holder of a lock takes up another: the old one is freed here (checked by the
    // sanitizers' leak report), the new one stays with its other holders.
    a = c;
    EXPECT_EQ(&c.getCriticalSection(), &a.getCriticalSection());
    // Self-assignment keeps the lock taken from c.
    a = a;
    EXPECT_EQ(&c.getCriticalSection(), &a.getCriticalSection());
}

TEST(ModelBase, NeverEntersItsOwnLock)
{
    std::string record;
    View a("a", record);
    Model model;
    Model copy(model);
    model.getCriticalSection().enter(); // held here while another thread uses both models
    {
        // Every call here would block if ModelBase entered its own lock, because this thread holds
        // that lock and copy and another share it; ending within 5 s shows that none does.
        qeltest::Worker worker([&] {
            model.registerView(&a);
            model.updateAllViews();
            model.unregisterView(&a);
            copy = model;
            Model another(model);
            another.updateAllViews();
        });
        EXPECT_TRUE(worker.doneWithin(5000));
        model.getCriticalSection().leave();
    }
    // Only the pass made while a was registered records; another is copied after a was removed, so
    // its pass has no entries.
    EXPECT_EQ("a", record);
}

TEST(ModelBase, AViewMayCallBackUnderTheLockOnTheSameThread)
{
    std::string record;
    View a("a", record);
    View b("b", record);
    Model model;
    // a enters the lock again on the thread that already holds it, which does not block because
    // the lock is re-entrant. Removing b during a's update makes b miss the pass.
    a.onUpdate = [&] {
        model.getCriticalSection().enter();
        model.unregisterView(&b);
        model.getCriticalSection().leave();
    };
    model.registerView(&a);
    model.registerView(&b);
    model.getCriticalSection().enter();
    model.updateAllViews();
    model.getCriticalSection().leave();
    EXPECT_EQ("a", record);
}

TEST(ModelBase, ModelOperationIsTheConcreteModels)
{
    Model model;
    ModelBase& base = model;
    // Calls through the base reach Model's override.
    base.modelOperation();
    base.modelOperation();
    EXPECT_EQ(2, model.operations);
}
