#pragma once
// A record of the progress of some work: an amount done (no range is enforced), a state and a
// description, with numbered sub-tasks that the task owns. Every virtual operation runs under the
// task's own re-entrant lock, so a task may be shared by threads; lock() and unlock() let a caller
// make a group of calls atomic.
//
// A sub-task keeps its index for its whole life: an emptied slot stays, the slots go only with
// removeSubTasks(), and a new sub-task takes the lowest empty slot or one slot past the last.
// Deleting sub-tasks takes the parent's lock first and then each child's; a child never takes its
// parent's lock.
//
// Copying and assigning carry progress, state and description only: a copy has a lock of its own
// and no sub-tasks, an assigned task keeps its lock and its sub-tasks. Both read the source
// without its lock, as ==, != and < read both tasks: neither may be changed by another thread
// meanwhile.

#include "qelCriticalSection.h"
#include "qelString.h"
#include "qelTaskState.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelTask
{
public:
    qelTask(); // progress 0.0, Stop, empty description, no sub-tasks
    qelTask(const qelTask& other);
    qelTask& operator=(const qelTask& other);
    // Under the lock, deletes every sub-task (and theirs in turn).
    virtual ~qelTask();

    // Enters the task's lock; the holder may enter again and leaves once per unlock().
    virtual void lock();
    virtual void unlock();
    virtual void setProgress(double progress);
    virtual double getProgress();
    virtual void setState(qelTaskState state);
    virtual qelTaskState getState();
    // Keeps a copy of the text; null is the empty description.
    virtual void setDescription(const char* description);
    virtual qelString getDescription();
    // A new default sub-task in the lowest empty slot, or in one new slot past the last; its index,
    // or -1 when the slots cannot grow (the task is then unchanged).
    virtual int createSubTask();
    // The slots that hold a sub-task.
    virtual int getNumSubTasks();
    // Null for a negative index, one at or past the slot count, or an empty slot. The pointer is
    // valid until that sub-task is removed; the task deletes it, never the caller.
    virtual qelTask* getSubTask(int index);
    // Deletes the sub-task that getSubTask(index) gives and empties its slot; nothing without one.
    virtual void removeSubTask(int index);
    // removeSubTask for every slot, then frees the slots: the next sub-task gets index 0.
    virtual void removeSubTasks();

    // Progress, state value and description equal; a NaN progress is equal to nothing.
    bool operator==(const qelTask& other) const;
    bool operator!=(const qelTask& other) const;
    // By progress alone.
    bool operator<(const qelTask& other) const;

private:
    // The lowest empty slot, or a new one past the last; -1 when the slots cannot grow.
    int findTaskSlot();

    double mProgress;
    qelTaskState mState;
    qelString mDescription;
    qelCriticalSection mLock; // guards every member
    qelTask** mSlots;         // owned with the sub-tasks in it; null until the first sub-task
    uint32 mSlotsSize;        // bytes of the slots in use: mSlotCount * sizeof(qelTask*)
    uint32 mSlotCount;
    // Allocated room, in slots, behind mSlotCount: growing by one slot at a time would reallocate
    // on every new sub-task.
    uint32 mSlotCapacity;
    uint32 mNumSubTasks; // the non-null slots
    uint32 mLowestFree;  // every slot below it holds a sub-task, so a search starts here
};
} // namespace QELLIB
