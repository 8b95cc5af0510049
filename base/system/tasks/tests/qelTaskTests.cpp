// Tasks: the progress record, its numbered sub-task slots, copies, comparisons, the lock, and the
// two lists of tasks.

#include "qelIComparator.h"
#include "qelISortable.h"
#include "qelListTask.h"
#include "qelListTaskPtr.h"
#include "qelTask.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
// Compile-time checks on the shapes the tests below rely on: a virtual destructor, copies by
// value, a sortable task list, and the element types that the two lists hand out through
// operator[].
static_assert(std::has_virtual_destructor<qelTask>::value, "tasks are deleted through their base");
static_assert(std::is_copy_constructible<qelTask>::value && std::is_copy_assignable<qelTask>::value,
              "tasks are values");
static_assert(std::is_base_of<qelISortable, qelListTask>::value, "a sortable list");
// qelListTask hands out references to the stored tasks themselves, while qelListTaskPtr hands out
// references to stored pointers, so writing through list[i] changes the element in place.
static_assert(std::is_same<qelTask&, decltype(std::declval<qelListTask&>()[0])>::value, "tasks by value");
static_assert(std::is_same<qelTask*&, decltype(std::declval<qelListTaskPtr&>()[0])>::value, "task pointers");
// Each list declares its own INDEX type, so a position found in one list cannot be passed to the
// other list's calls.
static_assert(!std::is_same<qelListTask::INDEX, qelListTaskPtr::INDEX>::value, "each list has its own INDEX");

// A quiet NaN for the progress cases: every comparison with it is false, which the equality, order
// and sort tests depend on.
const double NaN = std::numeric_limits<double>::quiet_NaN();

std::string descriptionOf(qelTask& task)
{
    // getDescription returns a qelString by value, so its text is copied into the std::string
    // while the temporary still exists; gtest can then compare it with string literals.
    return task.getDescription().c_str();
}

// What getSubTask gives for the indexes 0 to bound - 1.
std::vector<qelTask*> slotsOf(qelTask& task, int bound)
{
    std::vector<qelTask*> slots;
    for (int i = 0; i < bound; ++i)
    {
        // An empty slot and an index past the last slot both give null, so the vector always has
        // bound entries and two such vectors show whether any slot changed its sub-task or was
        // emptied.
        slots.push_back(task.getSubTask(i));
    }
    return slots;
}

// Records the calls that removeSubTasks makes through the virtual table.
class RecordingTask : public qelTask
{
public:
    // Passing the call on to the base keeps the real removal, so the test sees the indexes that
    // removeSubTasks asks for and the task still ends without sub-tasks.
    void removeSubTask(int index) override
    {
        removed.push_back(index);
        qelTask::removeSubTask(index);
    }
    qelTask* getSubTask(int index) override
    {
        // Counts every lookup, including the one that removeSubTask itself makes, which the test
        // uses to tell how many removals went through the virtual table.
        ++lookups;
        return qelTask::getSubTask(index);
    }

    // Indexes in the order removeSubTask received them.
    std::vector<int> removed;
    int lookups = 0;
};
} // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Pins the order of qelTask's virtual functions in the virtual table under the Itanium C++ ABI
// that GCC and Clang use on x86-64, where slots 0 and 1 hold the destructor's two entries;
// inserting, removing or reordering a virtual function in qelTask changes these numbers.
TEST(qelTask, VirtualOperationsInTableOrder)
{
    using qeltest::slotOf;
    EXPECT_EQ(2, slotOf(&qelTask::lock));
    EXPECT_EQ(3, slotOf(&qelTask::unlock));
    EXPECT_EQ(4, slotOf(&qelTask::setProgress));
    EXPECT_EQ(5, slotOf(&qelTask::getProgress));
    EXPECT_EQ(6, slotOf(&qelTask::setState));
    EXPECT_EQ(7, slotOf(&qelTask::getState));
    EXPECT_EQ(8, slotOf(&qelTask::setDescription));
    EXPECT_EQ(9, slotOf(&qelTask::getDescription));
    EXPECT_EQ(10, slotOf(&qelTask::createSubTask));
    EXPECT_EQ(11, slotOf(&qelTask::getNumSubTasks));
    EXPECT_EQ(12, slotOf(&qelTask::getSubTask));
    EXPECT_EQ(13, slotOf(&qelTask::removeSubTask));
    EXPECT_EQ(14, slotOf(&qelTask::removeSubTasks));
}
#endif

TEST(qelTask, NewTaskIsStoppedEmptyAndWithoutSubTasks)
{
    qelTask task;
    EXPECT_EQ(0.0, task.getProgress());
    EXPECT_EQ(qelTaskState::Stop, task.getState());
    EXPECT_EQ("", descriptionOf(task));
    EXPECT_EQ(0, task.getNumSubTasks());
    // Slot 0 lies past the end on a fresh task, so the lookup gives null instead of failing.
    EXPECT_EQ(nullptr, task.getSubTask(0));
}

TEST(qelTask, HoldsProgressStateAndDescription)
{
    qelTask task;
    for (double progress : {0.5, -3.25, 1e300, 0.0})
    {
        task.setProgress(progress);
        EXPECT_EQ(progress, task.getProgress()) << "no range is enforced";
    }
    // EXPECT_EQ cannot match NaN with itself, so isnan checks that the NaN was stored as given.
    task.setProgress(NaN);
    EXPECT_TRUE(std::isnan(task.getProgress()));

    task.setState(qelTaskState::Play);
    EXPECT_EQ(qelTaskState::Play, task.getState());
    // A state built from an int that names none of the listed states; setState keeps the value and
    // getValue gives the same int back.
    task.setState(qelTaskState(77)); // any value is kept
    EXPECT_EQ(77, task.getState().getValue());
    qelTaskState copy = task.getState();
    copy = qelTaskState::Pause;
    EXPECT_EQ(77, task.getState().getValue()) << "getState gives a copy";

    // A writable buffer changed after the call shows that setDescription copies the characters
    // instead of keeping the pointer.
    char text[] = "copying";
    task.setDescription(text);
    text[0] = 'X';
    EXPECT_EQ("copying", descriptionOf(task));
    qelString description = task.getDescription();
    description = "changed";
    EXPECT_EQ("copying", descriptionOf(task)) << "getDescription gives a copy";
    // A null description resets the text to the empty one instead of failing.
    task.setDescription(nullptr);
    EXPECT_EQ("", descriptionOf(task));
}

TEST(qelTask, SubTasksTakeTheLowestEmptySlot)
{
    qelTask task;
    EXPECT_EQ(0, task.createSubTask());
    EXPECT_EQ(1, task.createSubTask());
    EXPECT_EQ(2, task.createSubTask());
    qelTask* first = task.getSubTask(0);
    ASSERT_NE(nullptr, first);
    EXPECT_NE(first, task.getSubTask(1));
    EXPECT_EQ(0, first->getNumSubTasks()) << "a default task";
    EXPECT_EQ(qelTaskState::Stop, first->getState());

    // Removing slot 1 leaves a hole: the held count drops to 2, yet slot 2 keeps index 2 and the
    // slot count stays 3.
    task.removeSubTask(1);
    EXPECT_EQ(2, task.getNumSubTasks());
    EXPECT_EQ(nullptr, task.getSubTask(1));
    EXPECT_EQ(first, task.getSubTask(0)) << "the others keep their index";
    // The hole at 1 is refilled first; only then does a new slot open one past the last, at 3.
    EXPECT_EQ(1, task.createSubTask());
    EXPECT_EQ(3, task.createSubTask());
    EXPECT_EQ(4, task.getNumSubTasks());

    // Emptied slots stay until removeSubTasks: removing everything one by one keeps the count.
    for (int i = 0; i < 4; ++i)
    {
        task.removeSubTask(i);
    }
    // All four slots are empty yet still exist, so the next five creates fill 0 to 3 and then
    // append slot 4.
    EXPECT_EQ(0, task.getNumSubTasks());
    for (int expected = 0; expected < 5; ++expected)
    {
        EXPECT_EQ(expected, task.createSubTask());
    }
    EXPECT_EQ(5, task.getNumSubTasks());

    // removeSubTasks drops the slots themselves, so numbering starts over at 0 and a single create
    // makes a single slot.
    task.removeSubTasks();
    EXPECT_EQ(0, task.getNumSubTasks());
    EXPECT_EQ(nullptr, task.getSubTask(0));
    EXPECT_EQ(0, task.createSubTask());
    EXPECT_EQ(nullptr, task.getSubTask(1)) << "one slot again";
}

TEST(qelTask, IndexesWithoutASubTaskGiveNullAndRemoveNothing)
{
    // Slots 0, 2 and 3 hold sub-tasks, slot 1 is empty: the slot count is 4.
    qelTask task;
    for (int i = 0; i < 4; ++i)
    {
        task.createSubTask();
    }
    task.removeSubTask(1);
    // Pointers of all four slots, compared after every removal that must have no effect.
    const std::vector<qelTask*> before = slotsOf(task, 4);

    struct IndexCase
    {
        int index;
        bool holds;
    };
    // Only 0, 2 and 3 hold a sub-task; negative indexes, the empty slot 1, indexes past the end
    // and both int extremes must give null, and removing them must change nothing.
    const IndexCase INDEX_CASES[] = {
        {INT_MIN, false}, {-2, false}, {-1, false}, {0, true},  {1, false},
        {2, true},        {3, true},   {4, false},  {5, false}, {INT_MAX, false},
    };
    for (const IndexCase& c : INDEX_CASES)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.holds, task.getSubTask(c.index) != nullptr);
        if (!c.holds)
        {
            task.removeSubTask(c.index);
            EXPECT_EQ(3, task.getNumSubTasks());
            EXPECT_EQ(before, slotsOf(task, 4));
        }
    }
    // Slot 1 is still the lowest empty one and 4 still follows the last slot, so none of the
    // rejected removals changed the slot count.
    EXPECT_EQ(1, task.createSubTask()) << "the slot count did not change";
    EXPECT_EQ(4, task.createSubTask());
}

TEST(qelTask, RemoveSubTasksOnATaskWithoutSlotsDoesNothing)
{
    qelTask task;
    // removeSubTasks and removeSubTask(0) on a task with no slots do nothing; repeating
    // removeSubTasks after a create still brings numbering back to 0.
    task.removeSubTasks();
    task.removeSubTask(0);
    EXPECT_EQ(0, task.getNumSubTasks());
    EXPECT_EQ(0, task.createSubTask());
    task.removeSubTasks();
    task.removeSubTasks();
    EXPECT_EQ(0, task.createSubTask());
}

TEST(qelTask, SlotsFollowAModelThroughManyChanges)
{
    // A plain model of the slots: which hold a sub-task; new ones take the lowest empty slot or
    // one past the last.
    std::mt19937 random(20261215u);
    qelTask task;
    std::vector<bool> model;
    for (int step = 0; step < 20000; ++step)
    {
        // About 55 in 100 steps create, 44 remove a single index and 1 clears everything, so the
        // slot table grows over the run while holes keep appearing in it.
        const unsigned choice = random() % 100;
        if (choice < 55)
        {
            const auto empty = std::find(model.begin(), model.end(), false);
            // The model's answer: the position of the first empty slot, or model.size() when every
            // slot holds one, which is where push_back then puts the new slot.
            const int expected = static_cast<int>(empty - model.begin());
            if (empty == model.end())
            {
                model.push_back(true);
            }
            else
            {
                *empty = true;
            }
            ASSERT_EQ(expected, task.createSubTask()) << "step " << step;
        }
        else if (choice < 99)
        {
            // The index runs from -1 to model.size(), so removals also hit one before the first
            // slot and one past the last, which must change nothing; with no slots only index 0 is
            // tried.
            const int index = model.empty() ? 0 : static_cast<int>(random() % (model.size() + 2)) - 1;
            if (index >= 0 && static_cast<std::size_t>(index) < model.size())
            {
                model[static_cast<std::size_t>(index)] = false;
            }
            task.removeSubTask(index);
        }
        else
        {
            model.clear();
            task.removeSubTasks();
        }
        // The held count is compared after every step, so a wrong count is reported at the step
        // that caused it.
        const int held = static_cast<int>(std::count(model.begin(), model.end(), true));
        ASSERT_EQ(held, task.getNumSubTasks()) << "step " << step;
    }
    // After the run every slot's held or empty state matches the model, and the index one past the
    // last slot gives null.
    for (std::size_t i = 0; i < model.size(); ++i)
    {
        ASSERT_EQ(model[i], task.getSubTask(static_cast<int>(i)) != nullptr) << "slot " << i;
    }
    EXPECT_EQ(nullptr, task.getSubTask(static_cast<int>(model.size())));
}

TEST(qelTask, ManySubTasksAreNumberedInOrder)
{
    qelTask task;
    const int count = 10000;
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(i, task.createSubTask());
        // Past the last slot at every count, so also where the room behind the slots ends.
        ASSERT_NE(nullptr, task.getSubTask(i));
        ASSERT_EQ(nullptr, task.getSubTask(i + 1)) << "slot count " << i + 1;
    }
    // Removing every even slot leaves 5000 sub-tasks and 5000 holes, which the next creates must
    // fill in rising order 0, 2, 4 and so on before slot 10000 opens.
    for (int i = 0; i < count; i += 2)
    {
        task.removeSubTask(i);
    }
    EXPECT_EQ(count / 2, task.getNumSubTasks());
    for (int i = 0; i < count; i += 2)
    {
        ASSERT_EQ(i, task.createSubTask());
    }
    EXPECT_EQ(count, task.createSubTask());
}

TEST(qelTask, SubTasksOwnTheirSubTasks)
{
    // Nested sub-tasks go with their parent: a leak or a double delete shows under the sanitizers.
    qelTask* root = new qelTask;
    const int child = root->createSubTask();
    qelTask* middle = root->getSubTask(child);
    ASSERT_NE(nullptr, middle);
    middle->createSubTask();
    middle->getSubTask(0)->createSubTask();
    EXPECT_EQ(1, root->getNumSubTasks()) << "sub-tasks of sub-tasks are not counted";
    // Removing the child deletes the middle task together with its own sub-task.
    root->removeSubTask(child);
    EXPECT_EQ(nullptr, root->getSubTask(child));
    // Refills the emptied slot 0 and gives it a sub-task, so the final delete frees a second
    // nested chain.
    root->createSubTask();
    root->getSubTask(0)->createSubTask();
    delete root;
}

TEST(qelTask, RemoveSubTasksGoesThroughTheVirtualOperations)
{
    RecordingTask task;
    for (int i = 0; i < 3; ++i)
    {
        task.createSubTask();
    }
    task.removeSubTask(1);
    EXPECT_EQ(1, task.lookups) << "removeSubTask asks getSubTask";
    task.removed.clear();
    task.lookups = 0;
    // removeSubTasks calls removeSubTask through the virtual table for every slot index from 0 to
    // 2, each of which looks its slot up once, giving three lookups.
    task.removeSubTasks();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), task.removed) << "every slot, the empty one too";
    EXPECT_EQ(3, task.lookups);
    EXPECT_EQ(0, task.getNumSubTasks());
    EXPECT_EQ(0, task.createSubTask());
}

TEST(qelTask, CopyHasNoSubTasksAndAssignmentKeepsThem)
{
    qelTask source;
    source.setProgress(0.25);
    source.setState(qelTaskState::Play);
    source.setDescription("source");
    source.createSubTask();
    source.createSubTask();

    // The copy constructor takes progress, state and description but no sub-tasks, so the copy's
    // slot numbering starts at 0 while the source keeps its two.
    qelTask copy(source);
    EXPECT_EQ(0.25, copy.getProgress());
    EXPECT_EQ(qelTaskState::Play, copy.getState());
    EXPECT_EQ("source", descriptionOf(copy));
    EXPECT_EQ(0, copy.getNumSubTasks());
    EXPECT_EQ(nullptr, copy.getSubTask(0));
    EXPECT_EQ(0, copy.createSubTask());
    EXPECT_TRUE(copy == source) << "sub-tasks are no part of equality";
    EXPECT_EQ(2, source.getNumSubTasks());

    qelTask target;
    target.createSubTask();
    qelTask* kept = target.getSubTask(0);
    // Assignment copies the three fields but leaves the target's slots alone: the target's own
    // sub-task stays at slot 0 and the source's two slots are not brought over.
    target = source;
    EXPECT_EQ(0.25, target.getProgress());
    EXPECT_EQ(qelTaskState::Play, target.getState());
    EXPECT_EQ("source", descriptionOf(target));
    EXPECT_EQ(1, target.getNumSubTasks()) << "the target keeps its own sub-tasks";
    EXPECT_EQ(kept, target.getSubTask(0));
    EXPECT_EQ(nullptr, target.getSubTask(1));

    // Assigning a task to itself through a reference must keep both its fields and its sub-task.
    qelTask& self = target;
    target = self;
    EXPECT_EQ("source", descriptionOf(target));
    EXPECT_EQ(kept, target.getSubTask(0));

    // Copy and target hold their own descriptions, so changing the source reaches neither.
    source.setDescription("changed");
    EXPECT_EQ("source", descriptionOf(copy));
    EXPECT_EQ("source", descriptionOf(target));
}

TEST(qelTask, EqualityTakesAllThreeFieldsAndOrderTheProgressAlone)
{
    struct CompareCase
    {
        const char* name;
        double progressA;
        int stateA;
        const char* textA;
        double progressB;
        int stateB;
        const char* textB;
        bool equal;
        bool less;    // a < b
        bool greater; // b < a
    };
    // Equality compares progress, state and description; operator< compares progress alone, so
    // cases differing only in state or text are unequal yet neither is below the other, 0.0 equals
    // -0.0, and NaN is equal to and below nothing, not even itself.
    const CompareCase COMPARE_CASES[] = {
        {"same", 0.5, 0, "x", 0.5, 0, "x", true, false, false},
        {"defaults", 0.0, 2, "", 0.0, 2, "", true, false, false},
        {"zero signs", 0.0, 2, "", -0.0, 2, "", true, false, false},
        {"progress", 0.25, 0, "x", 0.5, 0, "x", false, true, false},
        {"state", 0.5, 0, "x", 0.5, 1, "x", false, false, false},
        {"description", 0.5, 0, "x", 0.5, 0, "y", false, false, false},
        {"description longer", 0.5, 0, "x", 0.5, 0, "xx", false, false, false},
        {"order ignores the rest", 0.75, 0, "a", 0.5, 2, "z", false, false, true},
        {"NaN", NaN, 0, "x", NaN, 0, "x", false, false, false},
        {"NaN against a number", NaN, 0, "x", 1.0, 0, "x", false, false, false},
    };
    for (const CompareCase& c : COMPARE_CASES)
    {
        SCOPED_TRACE(c.name);
        qelTask a;
        a.setProgress(c.progressA);
        a.setState(c.stateA);
        a.setDescription(c.textA);
        qelTask b;
        b.setProgress(c.progressB);
        b.setState(c.stateB);
        b.setDescription(c.textB);
        // Both directions are checked so equality stays symmetric, and != must be its exact
        // negation.
        EXPECT_EQ(c.equal, a == b);
        EXPECT_EQ(c.equal, b == a);
        EXPECT_EQ(!c.equal, a != b);
        EXPECT_EQ(c.less, a < b);
        EXPECT_EQ(c.greater, b < a);
    }
}

TEST(qelTask, LockGroupsCallsAgainstOtherThreads)
{
    // Read, then write one more: without the grouping two threads would lose increments.
    qelTask task;
    const int rounds = 20000;
    auto increment = [&task] {
        for (int i = 0; i < rounds; ++i)
        {
            task.lock();
            const double seen = task.getProgress();
            task.setProgress(seen + 1.0);
            task.unlock();
        }
    };
    // Two threads each run 20000 locked read-then-write rounds; the total of 40000 is reached only
    // if every lock and unlock pair kept the other thread out, and doubles hold such whole numbers
    // exactly.
    std::thread other(increment);
    increment();
    other.join();
    EXPECT_EQ(2.0 * rounds, task.getProgress());
}

TEST(qelTask, AHeldLockKeepsOtherThreadsOutUntilItIsLeftAsOftenAsEntered)
{
    qelTask task;
    // Entered twice by the same thread: the lock is re-entrant, so this thread's own calls inside
    // still go through.
    task.lock();
    task.lock();
    task.setDescription("half");
    std::atomic<bool> started(false);
    std::atomic<bool> finished(false);
    std::string seen;
    // The reader's getDescription has to wait for the lock, so it can read only after both unlocks
    // and sees "whole", never "half".
    std::thread reader([&] {
        started = true;
        seen = descriptionOf(task);
        finished = true;
    });
    // Waiting until the reader has started makes it likely to be blocked on the lock by the time
    // this thread changes the description and unlocks once.
    while (!started.load())
    {
        std::this_thread::yield();
    }
    task.setDescription("whole");
    task.unlock();
    // After one unlock the lock is still held once: this thread still gets in while the reader
    // keeps waiting.
    task.setProgress(1.0); // still held once
    EXPECT_FALSE(finished.load());
    task.unlock();
    reader.join();
    EXPECT_EQ("whole", seen);
}

TEST(qelTask, ThreadsCreatingAndRemovingSubTasksGetDistinctSlots)
{
    qelTask task;
    const int threads = 4;
    const int perThread = 500;
    std::vector<std::vector<int>> taken(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&task, &taken, t] {
            for (int i = 0; i < perThread; ++i)
            {
                // Slots are handed out under the task's lock; each thread tags its sub-task with
                // its own number as progress.
                const int index = task.createSubTask();
                taken[t].push_back(index);
                task.getSubTask(index)->setProgress(t);
                if (i % 3 == 2)
                {
                    // The one before the last: its slot may be refilled by any thread.
                    task.removeSubTask(taken[t][taken[t].size() - 2]);
                    // Drops the removed index from this thread's list so that only sub-tasks still
                    // held are checked later.
                    taken[t].erase(taken[t].end() - 2);
                }
            }
        });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    // Each thread removes 166 of its 500 sub-tasks (every i with i % 3 == 2), so 4 threads keep
    // 1336, which must all be distinct, still tagged with their thread, and equal to the held
    // count.
    std::set<int> all;
    std::size_t total = 0;
    for (int t = 0; t < threads; ++t)
    {
        for (int index : taken[t])
        {
            all.insert(index);
            ASSERT_NE(nullptr, task.getSubTask(index));
            EXPECT_EQ(t, task.getSubTask(index)->getProgress()) << "the slot still holds this thread's task";
        }
        total += taken[t].size();
    }
    EXPECT_EQ(total, all.size()) << "no slot was handed out twice";
    EXPECT_EQ(static_cast<int>(total), task.getNumSubTasks());
}

namespace
{
// Returns a task by value; sub-tasks would not survive the copy, which this helper never creates
// anyway.
qelTask taskOf(double progress, const char* description, int state = qelTaskState::Stop)
{
    qelTask task;
    task.setProgress(progress);
    task.setDescription(description);
    task.setState(state);
    return task;
}

std::vector<std::string> descriptionsOf(qelListTask& list)
{
    std::vector<std::string> texts;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        texts.push_back(descriptionOf(list[i]));
    }
    return texts;
}
} // namespace

TEST(qelListTask, AddsFindsSortsAndCopiesTasksByValue)
{
    qelListTask list;
    qelTask withSubTasks = taskOf(0.75, "c");
    withSubTasks.createSubTask();
    // add stores a copy, so the element has no sub-tasks and a later change to withSubTasks does
    // not reach it.
    list.add(withSubTasks);
    list.add(taskOf(0.25, "a"));
    list.add(taskOf(0.5, "b"));
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(0, list[0].getNumSubTasks()) << "an element is a copy without sub-tasks";
    withSubTasks.setDescription("changed");
    EXPECT_EQ("c", descriptionOf(list[0]));

    // found starts at 9, so the 2 afterwards proves that find wrote the position of "b".
    qelListTask::INDEX found(9);
    EXPECT_TRUE(list.find(taskOf(0.5, "b"), found));
    EXPECT_EQ(2u, found.index);
    // find and contains match by task equality, which includes state and the exact description
    // text.
    EXPECT_FALSE(list.find(taskOf(0.5, "b", qelTaskState::Play), found)) << "the state counts";
    EXPECT_FALSE(list.contains(taskOf(0.5, "B")));
    EXPECT_TRUE(list.contains(taskOf(0.25, "a")));

    // sort uses operator<, so the order follows progress 0.25, 0.5, 0.75, which here matches a, b,
    // c.
    list.sort();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), descriptionsOf(list));

    // The copy holds its own tasks: changing one of its elements leaves the list as it was.
    qelListTask copy(list);
    EXPECT_TRUE(copy == list);
    copy[1].setDescription("other");
    EXPECT_TRUE(copy != list);
    EXPECT_EQ("b", descriptionOf(list[1]));
    qelListTask assigned;
    assigned.add(taskOf(1.0, "z"));
    // Assignment replaces the target's earlier element instead of appending to it.
    assigned = list;
    EXPECT_TRUE(assigned == list);

    // erase removes a matching element and reports false once none is left.
    EXPECT_TRUE(list.erase(taskOf(0.25, "a")));
    EXPECT_FALSE(list.erase(taskOf(0.25, "a")));
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), descriptionsOf(list));
}

TEST(qelListTask, SortWithNaNProgressEndsAndKeepsEveryTask)
{
    // NaN is neither below nor above anything: the order is broken, the sort must still stay
    // within the list.
    for (int count : {2, 17, 40, 300})
    {
        SCOPED_TRACE(count);
        qelListTask list;
        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i)
        {
            const std::string text = std::to_string(i);
            // Every third task gets NaN progress and the rest get whole values from 0 to 100 in a
            // scattered order, so NaNs are spread through the list to be sorted.
            const double progress = i % 3 == 0 ? NaN : static_cast<double>((i * 7919) % 101);
            list.add(taskOf(progress, text.c_str()));
            expected.push_back(text);
        }
        list.sort();
        std::vector<std::string> texts = descriptionsOf(list);
        ASSERT_EQ(static_cast<std::size_t>(count), texts.size());
        // The order around NaN has no defined result, so both sides are sorted by text and only
        // the set of tasks is compared.
        std::sort(texts.begin(), texts.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, texts);
    }
}

namespace
{
// A comparator sees the addresses of two elements: here pointers to tasks.
class ByProgressDescending : public qelIComparator
{
public:
    int compare(const void* a, const void* b) const override
    {
        // The comparator receives the addresses of elements, and each element is a qelTask
        // pointer, hence the double indirection.
        const double x = (*static_cast<qelTask* const*>(a))->getProgress();
        const double y = (*static_cast<qelTask* const*>(b))->getProgress();
        // Negative when a has the greater progress, so larger progress sorts first; equal or NaN
        // progress gives 0.
        return x > y ? -1 : (x < y ? 1 : 0);
    }
};
} // namespace

TEST(qelListTaskPtr, HoldsPointersByIdentity)
{
    qelTask tasks[4];
    for (int i = 0; i < 4; ++i)
    {
        // Each task's progress equals its array index, which the descending sort relies on.
        tasks[i].setProgress(i);
    }
    qelListTaskPtr list;
    for (int i : {2, 0, 3, 1})
    {
        list.add(&tasks[i]);
    }
    // An equal copy at another address: the pointer list compares addresses, not contents.
    qelTask twin = tasks[3];
    EXPECT_TRUE(twin == tasks[3]);
    EXPECT_FALSE(list.contains(&twin)) << "equal contents are another element";
    qelListTaskPtr::INDEX found;
    EXPECT_TRUE(list.find(&tasks[3], found));
    // The tasks were added in order 2, 0, 3, 1, so &tasks[3] sits at position 2.
    EXPECT_EQ(2u, found.index);

    // Without a comparator, sort orders the stored pointers by their value.
    list.sort();
    std::vector<qelTask*> sorted;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        sorted.push_back(list[i]);
    }
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), std::less<qelTask*>())) << "by address";

    // With progress descending the order becomes tasks[3], tasks[2], tasks[1], tasks[0].
    list.sort(ByProgressDescending());
    for (uint32 i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(&tasks[3 - i], list[i]);
    }

    // The copy holds the same four pointers; erasing from it and clearing it leave the list's four
    // and the tasks themselves as they were.
    qelListTaskPtr copy(list);
    EXPECT_TRUE(copy == list);
    EXPECT_TRUE(copy.erase(&tasks[0]));
    EXPECT_TRUE(copy != list);
    EXPECT_EQ(4u, list.size());
    copy.clear();
    EXPECT_EQ(2.0, tasks[2].getProgress()) << "the tasks themselves are untouched";
}
