#pragma once
// A flat table of task records, each with the index of its parent record, from which the top-level
// tasks and the children of a task are listed. Indexes are positions in the table, in creation
// order; records are never removed, so an index stays valid for the tree's life. Every operation
// but the destructor runs under the tree's own re-entrant lock; getTaskTreeCriticalSection() lets
// a caller make a group of calls atomic.
//
// The tree keeps its records to itself: getTask hands out a copy of one in the calling thread's
// snapshot task, and changes made through it never reach the tree. A record's task keeps the state
// and description it was created with and the progress 0.0 for the tree's whole life.
//
// Not copyable: a tree owns its table and its lock.

#include "qelCriticalSection.h"
#include "qelListInt.h"
#include "qelTask.h"
#include "qelTaskState.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelTaskTree
{
public:
    // The parent index of a top-level record.
    static const int NO_PARENT_INDEX = -1;

    qelTaskTree(); // no records
    qelTaskTree(const qelTaskTree&) = delete;
    qelTaskTree& operator=(const qelTaskTree&) = delete;
    // Deletes every record without taking the lock: no other thread may use the tree then.
    virtual ~qelTaskTree();

    // The tree's own lock.
    virtual qelCriticalSection& getTaskTreeCriticalSection();
    // Appends a record with progress 0.0, that state and description (null is the empty one) and
    // that parent index, which is kept as given: any value is accepted, also the index of a
    // record yet to come. The result is the new record's index.
    virtual int createTask(int parentIndex, qelTaskState state, const char* description);
    // createTask(parentIndex, Stop, ""), through the virtual table.
    virtual int createTask(int parentIndex);
    // The records whose parent is NO_PARENT_INDEX, in table order.
    virtual qelListInt getTopLevelTasks();
    // The records whose parent index is parentIndex, in table order; any value may be asked for.
    virtual qelListInt getSubTasks(int parentIndex);
    // A record's parent index; -1 for an index outside the table.
    virtual int getTaskParent(int index);
    // The calling thread's snapshot task, a default task made at the thread's first call and
    // destroyed when the thread ends. For an index inside the table it is first assigned from that
    // record (progress, state and description); for any other index it stays as this thread's
    // previous call left it. Each thread has its own snapshot, shared by every tree, and reads it
    // after the tree's lock is left; another thread never writes it.
    virtual qelTask& getTask(int index);

private:
    struct Table;

    qelCriticalSection mLock;
    Table* mTable; // owned; records in creation order
};
} // namespace QELLIB
