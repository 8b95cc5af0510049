// Task trees: the table of records with their parent indexes, its queries, its lock, and the
// snapshot task of each thread that getTask fills.

#include "qelListInt.h"
#include "qelTaskTree.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <future>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
static_assert(!std::is_copy_constructible<qelTaskTree>::value && !std::is_copy_assignable<qelTaskTree>::value,
              "a tree owns its table and its lock");
static_assert(std::has_virtual_destructor<qelTaskTree>::value, "trees are deleted through their base");
static_assert(qelTaskTree::NO_PARENT_INDEX == -1, "the parent of a top-level record");

// Far beyond what any wait below needs; a test that reaches it has failed, not hung.
constexpr auto BOUND = std::chrono::seconds(60);

// Turns a qelListInt into a vector so gtest can compare and print it.
std::vector<int> indexesOf(const qelListInt& list)
{
    std::vector<int> indexes;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        indexes.push_back(list[i]);
    }
    return indexes;
}

std::string descriptionOf(qelTask& task)
{
    return task.getDescription().c_str();
}

// Counts what createTask(int) hands on to the three-argument createTask.
class CountingTree : public qelTaskTree
{
public:
    // Counts every three-argument call; the using declaration below brings back the one-argument
    // overload that this override would otherwise hide.
    int createTask(int parentIndex, qelTaskState state, const char* description) override
    {
        ++created;
        return qelTaskTree::createTask(parentIndex, state, description);
    }
    using qelTaskTree::createTask;

    int created = 0;
};
} // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Pins the tree's virtual table order under the Itanium ABI, where slots 0 and 1 hold the
// destructor's entries; the casts pick each createTask overload by signature, and the overloads
// sit in declaration order in slots 3 and 4.
TEST(qelTaskTree, VirtualOperationsInTableOrder)
{
    using qeltest::slotOf;
    using T = qelTaskTree;
    EXPECT_EQ(2, slotOf(&T::getTaskTreeCriticalSection));
    EXPECT_EQ(3, slotOf(static_cast<int (T::*)(int, qelTaskState, const char*)>(&T::createTask)));
    EXPECT_EQ(4, slotOf(static_cast<int (T::*)(int)>(&T::createTask)));
    EXPECT_EQ(5, slotOf(&T::getTopLevelTasks));
    EXPECT_EQ(6, slotOf(&T::getSubTasks));
    EXPECT_EQ(7, slotOf(&T::getTaskParent));
    EXPECT_EQ(8, slotOf(&T::getTask));
}
#endif

TEST(qelTaskTree, ListsTopLevelTasksAndChildrenInTableOrder)
{
    qelTaskTree tree;
    EXPECT_TRUE(tree.getTopLevelTasks().empty());
    EXPECT_EQ(0, tree.createTask(qelTaskTree::NO_PARENT_INDEX));
    EXPECT_EQ(1, tree.createTask(0));
    EXPECT_EQ(2, tree.createTask(0));
    EXPECT_EQ(3, tree.createTask(qelTaskTree::NO_PARENT_INDEX));
    EXPECT_EQ(4, tree.createTask(1));
    EXPECT_EQ(5, tree.createTask(0));
    // Records 0 and 3 were created with NO_PARENT_INDEX; record 0 is the parent of records 1, 2
    // and 5, in the order they were made.
    EXPECT_EQ((std::vector<int>{0, 3}), indexesOf(tree.getTopLevelTasks()));
    EXPECT_EQ((std::vector<int>{1, 2, 5}), indexesOf(tree.getSubTasks(0)));
    EXPECT_EQ((std::vector<int>{4}), indexesOf(tree.getSubTasks(1)));
    EXPECT_TRUE(tree.getSubTasks(3).empty());
    // getSubTasks(-1) matches the same records as getTopLevelTasks, since both look for parent
    // index -1.
    EXPECT_EQ(indexesOf(tree.getTopLevelTasks()), indexesOf(tree.getSubTasks(qelTaskTree::NO_PARENT_INDEX)));
    EXPECT_EQ(0, tree.getTaskParent(2));
    EXPECT_EQ(1, tree.getTaskParent(4));
    // A top-level record answers -1, the same value as an index outside the table, so -1 alone
    // cannot tell the two apart.
    EXPECT_EQ(-1, tree.getTaskParent(3));
}

TEST(qelTaskTree, AcceptsAnyParentIndex)
{
    qelTaskTree tree;
    EXPECT_EQ(0, tree.createTask(5)) << "a parent yet to come";
    EXPECT_EQ(1, tree.createTask(-7));
    EXPECT_EQ(2, tree.createTask(INT_MIN));
    EXPECT_EQ(3, tree.createTask(2));
    // No record has parent -1, so none is top-level, even those with other negative parents.
    EXPECT_TRUE(tree.getTopLevelTasks().empty());
    EXPECT_EQ((std::vector<int>{0}), indexesOf(tree.getSubTasks(5)));
    EXPECT_EQ((std::vector<int>{1}), indexesOf(tree.getSubTasks(-7)));
    EXPECT_EQ((std::vector<int>{2}), indexesOf(tree.getSubTasks(INT_MIN)));
    EXPECT_EQ(5, tree.getTaskParent(0));
    EXPECT_EQ(-7, tree.getTaskParent(1));
    EXPECT_EQ(INT_MIN, tree.getTaskParent(2));
}

TEST(qelTaskTree, RecordsKeepTheStateAndDescriptionTheyWereCreatedWith)
{
    CountingTree tree;
    EXPECT_EQ(0, tree.createTask(qelTaskTree::NO_PARENT_INDEX, qelTaskState::Play, "first"));
    EXPECT_EQ(1, tree.createTask(0));
    EXPECT_EQ(2, tree.createTask(0, qelTaskState::Pause, nullptr));
    // createTask(int) calls the virtual three-argument form, so the override counts it as well,
    // giving 3 for the three records.
    EXPECT_EQ(3, tree.created) << "createTask(int) goes through the virtual table";

    // getTask gives back the same object on every call of a thread, so first and second alias each
    // other: the checks on first must run before getTask(1) overwrites it.
    qelTask& first = tree.getTask(0);
    EXPECT_EQ(qelTaskState::Play, first.getState());
    EXPECT_EQ("first", descriptionOf(first));
    EXPECT_EQ(0.0, first.getProgress());
    qelTask& second = tree.getTask(1);
    EXPECT_EQ(&first, &second) << "one snapshot";
    EXPECT_EQ(qelTaskState::Stop, second.getState());
    EXPECT_EQ("", descriptionOf(second));
    EXPECT_EQ(qelTaskState::Pause, tree.getTask(2).getState());
    // A null description was stored as the empty one.
    EXPECT_EQ("", descriptionOf(tree.getTask(2)));
}

TEST(qelTaskTree, ChangesThroughTheSnapshotNeverReachTheTree)
{
    qelTaskTree tree;
    tree.createTask(qelTaskTree::NO_PARENT_INDEX, qelTaskState::Play, "zero");
    tree.createTask(0, qelTaskState::Pause, "one");
    tree.getTask(1).setProgress(0.5);
    // Index 99 lies outside the table, so the snapshot keeps the 0.5 written through it;
    // getTask(1) then assigns 0.0 from the record again.
    EXPECT_EQ(0.5, tree.getTask(99).getProgress()) << "an index outside leaves the snapshot";
    EXPECT_EQ(0.0, tree.getTask(1).getProgress());

    qelTask& snapshot = tree.getTask(1);
    snapshot.setDescription("changed");
    snapshot.setState(qelTaskState::Stop);
    // Assignment from a record keeps the snapshot's own sub-tasks, so this one survives the later
    // getTask(0).
    const int sub = snapshot.createSubTask();
    qelTask* kept = snapshot.getSubTask(sub);
    EXPECT_EQ("one", descriptionOf(tree.getTask(1)));
    EXPECT_EQ(qelTaskState::Pause, tree.getTask(1).getState());
    EXPECT_EQ(kept, tree.getTask(0).getSubTask(sub)) << "the snapshot keeps its own sub-tasks";
    // Removes the sub-task so that later tests running on this thread get a snapshot without it.
    snapshot.removeSubTasks();
}

TEST(qelTaskTree, IndexesOutsideTheTableGiveTheDesignedAnswers)
{
    qelTaskTree tree;
    tree.createTask(qelTaskTree::NO_PARENT_INDEX, qelTaskState::Play, "zero");
    tree.createTask(0, qelTaskState::Pause, "one");
    tree.createTask(1, qelTaskState::Stop, "two");

    struct IndexCase
    {
        int index;
        int parent;              // getTaskParent
        const char* description; // what getTask leaves in the snapshot after getTask(2)
        std::vector<int> children;
    };
    // Outside indexes give parent -1 and leave the "two" from getTask(2); index -1 lists record 0
    // as its child because that record's parent is -1.
    const IndexCase INDEX_CASES[] = {
        {INT_MIN, -1, "two", {}}, {-2, -1, "two", {}}, {-1, -1, "two", {0}},
        {0, -1, "zero", {1}},     {1, 0, "one", {2}},  {2, 1, "two", {}},
        {3, -1, "two", {}},       {7, -1, "two", {}},  {INT_MAX, -1, "two", {}},
    };
    for (const IndexCase& c : INDEX_CASES)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.parent, tree.getTaskParent(c.index));
        EXPECT_EQ(c.children, indexesOf(tree.getSubTasks(c.index)));
        // Resetting the snapshot to record 2 before each read makes an outside index show up as
        // "two".
        tree.getTask(2);
        EXPECT_EQ(c.description, descriptionOf(tree.getTask(c.index)));
    }
}

TEST(qelTaskTree, CriticalSectionGroupsCallsAcrossThreads)
{
    // Each round appends a parent and its child: grouped, the child always follows its parent.
    qelTaskTree tree;
    const int rounds = 2000;
    auto pairs = [&tree] {
        int misplaced = 0;
        for (int i = 0; i < rounds; ++i)
        {
            // Entering the tree's lock makes the two createTask calls one unit; createTask takes
            // the same lock inside, which the re-entrant lock allows on the thread that holds it.
            qelCriticalSection& lock = tree.getTaskTreeCriticalSection();
            lock.enter();
            const int parent = tree.createTask(qelTaskTree::NO_PARENT_INDEX);
            const int child = tree.createTask(parent);
            lock.leave();
            misplaced += child == parent + 1 ? 0 : 1;
        }
        return misplaced;
    };
    std::future<int> other = std::async(std::launch::async, pairs);
    EXPECT_EQ(0, pairs());
    EXPECT_EQ(0, other.get());
    // Two threads each made 2000 top-level parents, 4000 in all.
    EXPECT_EQ(static_cast<uint32>(2 * rounds), tree.getTopLevelTasks().size());
    EXPECT_EQ(&tree.getTaskTreeCriticalSection(), &tree.getTaskTreeCriticalSection());
}

TEST(qelTaskTree, EachThreadHasItsOwnSnapshot)
{
    // A shared tree and one tree per thread, all read at once; every thread checks what it reads
    // and reports its snapshot's address while all threads are still alive.
    const int threads = 4;
    const int rounds = 3000;
    qelTaskTree shared;
    for (int i = 0; i < 16; ++i)
    {
        // Sixteen shared records, each record i with parent i - 1.
        shared.createTask(i - 1, qelTaskState::Play, ("shared " + std::to_string(i)).c_str());
    }
    std::vector<std::promise<qelTask*>> addresses(threads);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::future<int>> results;
    for (int t = 0; t < threads; ++t)
    {
        results.push_back(std::async(std::launch::async, [&, t] {
            auto ownText = [t](int i) { return "thread " + std::to_string(t) + " " + std::to_string(i); };
            qelTaskTree own;
            for (int i = 0; i < 8; ++i)
            {
                own.createTask(i - 1, qelTaskState::Pause, ownText(i).c_str());
            }
            int wrong = 0;
            // The first call of this thread, outside both tables: a default task.
            qelTask& snapshot = own.getTask(-1);
            wrong += descriptionOf(snapshot).empty() && snapshot.getState() == qelTaskState::Stop ? 0 : 1;
            for (int i = 0; i < rounds; ++i)
            {
                const bool fromShared = (i + t) % 2 == 0;
                const int index = i % 16;
                // Even (i + t) reads one of the 16 shared records, odd reads one of the thread's
                // own 8.
                qelTask& read = fromShared ? shared.getTask(index) : own.getTask(index % 8);
                const std::string expected = fromShared ? "shared " + std::to_string(index) : ownText(index % 8);
                // Whatever tree is read, the result must be the same object as this thread's
                // snapshot and hold that record's description.
                wrong += &read == &snapshot && descriptionOf(read) == expected ? 0 : 1;
                read.setProgress(t); // writes this thread's snapshot only
                // Index 100 + i lies outside the own tree's 8 records, so the snapshot keeps the
                // progress just written; any other value would mean another thread wrote it.
                wrong += own.getTask(100 + i).getProgress() == t ? 0 : 1;
            }
            // The address is sent before this thread waits for release, so every snapshot is still
            // alive when the addresses are compared and none can have been reused by another
            // thread.
            addresses[t].set_value(&snapshot);
            // A release that never comes counts as a wrong result.
            if (released.wait_for(BOUND) != std::future_status::ready)
            {
                ++wrong;
            }
            return wrong;
        }));
    }
    std::vector<qelTask*> seen;
    for (int t = 0; t < threads; ++t)
    {
        std::future<qelTask*> address = addresses[t].get_future();
        ASSERT_EQ(std::future_status::ready, address.wait_for(BOUND));
        seen.push_back(address.get());
    }
    release.set_value();
    for (int t = 0; t < threads; ++t)
    {
        EXPECT_EQ(0, results[t].get()) << "thread " << t;
        for (int u = 0; u < t; ++u)
        {
            EXPECT_NE(seen[u], seen[t]);
        }
    }
    // The main thread's snapshot, taken through an outside index, is an object of its own.
    EXPECT_NE(seen[0], &shared.getTask(-1)) << "this thread's is another one";
}

TEST(qelTaskTree, AnIndexOutsideLeavesThisThreadsSnapshotWhateverOthersRead)
{
    qelTaskTree tree;
    tree.createTask(qelTaskTree::NO_PARENT_INDEX, qelTaskState::Play, "a");
    tree.createTask(0, qelTaskState::Pause, "b");
    std::promise<void> firstRead;
    std::promise<void> otherRead;
    std::future<void> first = firstRead.get_future();
    std::future<void> other = otherRead.get_future();
    std::future<std::string> later = std::async(std::launch::async, [&] {
        // The other thread fills its snapshot from record 0, "a", before the main thread reads.
        tree.getTask(0);
        firstRead.set_value();
        if (other.wait_for(BOUND) != std::future_status::ready)
        {
            return std::string("timed out");
        }
        // Both indexes lie outside the two records, so the other thread gets its own "a" twice
        // although the main thread has meanwhile read "b".
        return descriptionOf(tree.getTask(99)) + descriptionOf(tree.getTask(-1));
    });
    ASSERT_EQ(std::future_status::ready, first.wait_for(BOUND));
    EXPECT_EQ("b", descriptionOf(tree.getTask(1)));
    otherRead.set_value();
    ASSERT_EQ(std::future_status::ready, later.wait_for(BOUND));
    EXPECT_EQ("aa", later.get());
    // Index 2 is outside the table too, so the main thread's snapshot still holds "b".
    EXPECT_EQ("b", descriptionOf(tree.getTask(2)));
}
