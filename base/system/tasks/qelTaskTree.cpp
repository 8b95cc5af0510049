#include "qelTaskTree.h"

#include "internal/qelScopeHold.h"

#include <deque>

namespace QELLIB
{
using internal::SectionHold;

// A deque, so that appending never copies the records already there (a task has no move).
struct qelTaskTree::Table
{
    struct Entry
    {
        Entry(const qelTask& record, int parent) : task(record), parentIndex(parent) {}

        qelTask task;
        int parentIndex;
    };

    // The indexes of the entries with that parent, in table order.
    qelListInt withParent(int parentIndex) const
    {
        qelListInt found;
        int index = 0;
        for (const Entry& entry : entries)
        {
            if (entry.parentIndex == parentIndex)
            {
                found.add(index);
            }
            ++index;
        }
        return found;
    }

    std::deque<Entry> entries;
};

const int qelTaskTree::NO_PARENT_INDEX;

qelTaskTree::qelTaskTree() : mLock(), mTable(new Table)
{
}

qelTaskTree::~qelTaskTree()
{
    delete mTable;
    mTable = nullptr;
}

qelCriticalSection& qelTaskTree::getTaskTreeCriticalSection()
{
    return mLock;
}

int qelTaskTree::createTask(int parentIndex, qelTaskState state, const char* description)
{
    SectionHold hold(mLock);
    qelTask task;
    task.setState(state);
    task.setDescription(description);
    mTable->entries.emplace_back(task, parentIndex);
    return static_cast<int>(mTable->entries.size() - 1);
}

int qelTaskTree::createTask(int parentIndex)
{
    SectionHold hold(mLock);
    return createTask(parentIndex, qelTaskState::Stop, "");
}

qelListInt qelTaskTree::getTopLevelTasks()
{
    SectionHold hold(mLock);
    return mTable->withParent(NO_PARENT_INDEX);
}

qelListInt qelTaskTree::getSubTasks(int parentIndex)
{
    SectionHold hold(mLock);
    return mTable->withParent(parentIndex);
}

int qelTaskTree::getTaskParent(int index)
{
    SectionHold hold(mLock);
    if (index < 0 || static_cast<std::size_t>(index) >= mTable->entries.size())
    {
        return -1;
    }
    return mTable->entries[static_cast<std::size_t>(index)].parentIndex;
}

qelTask& qelTaskTree::getTask(int index)
{
    // One per thread: concurrent calls, on one tree or several, never write the same snapshot.
    static thread_local qelTask snapshot;
    SectionHold hold(mLock);
    if (index >= 0 && static_cast<std::size_t>(index) < mTable->entries.size())
    {
        snapshot = mTable->entries[static_cast<std::size_t>(index)].task;
    }
    return snapshot;
}
} // namespace QELLIB
