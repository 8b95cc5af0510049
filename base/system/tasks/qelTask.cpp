#include "qelTask.h"

#include "internal/qelExactClass.h"
#include "internal/qelScopeHold.h"

#include <cstdlib>

namespace QELLIB
{
using internal::SectionHold;

namespace
{
// The byte size of the slots is a uint32 and an index an int: the slot count stays below both.
constexpr uint32 MAX_SLOTS = 0x7FFFFFFFu / sizeof(qelTask*);
constexpr uint32 FIRST_CAPACITY = 8;
} // namespace

qelTask::qelTask()
    : mProgress(0.0), mState(qelTaskState::Stop), mDescription(), mLock(), mSlots(nullptr), mSlotsSize(0),
      mSlotCount(0), mSlotCapacity(0), mNumSubTasks(0), mLowestFree(0)
{
}

qelTask::qelTask(const qelTask& other)
    : mProgress(other.mProgress), mState(other.mState), mDescription(other.mDescription), mLock(), mSlots(nullptr),
      mSlotsSize(0), mSlotCount(0), mSlotCapacity(0), mNumSubTasks(0), mLowestFree(0)
{
}

qelTask& qelTask::operator=(const qelTask& other)
{
    mProgress = other.mProgress;
    mState = other.mState;
    mDescription = other.mDescription;
    return *this;
}

qelTask::~qelTask()
{
    SectionHold hold(mLock);
    removeSubTasks();
}

void qelTask::lock()
{
    mLock.enter();
}

void qelTask::unlock()
{
    mLock.leave();
}

void qelTask::setProgress(double progress)
{
    SectionHold hold(mLock);
    mProgress = progress;
}

double qelTask::getProgress()
{
    SectionHold hold(mLock);
    return mProgress;
}

void qelTask::setState(qelTaskState state)
{
    SectionHold hold(mLock);
    mState = state;
}

qelTaskState qelTask::getState()
{
    SectionHold hold(mLock);
    return mState;
}

void qelTask::setDescription(const char* description)
{
    SectionHold hold(mLock);
    mDescription = description;
}

qelString qelTask::getDescription()
{
    SectionHold hold(mLock);
    return mDescription;
}

int qelTask::createSubTask()
{
    SectionHold hold(mLock);
    const int index = findTaskSlot();
    if (index < 0)
    {
        return -1;
    }
    mSlots[index] = new qelTask;
    ++mNumSubTasks;
    mLowestFree = static_cast<uint32>(index) + 1;
    return index;
}

int qelTask::findTaskSlot()
{
    SectionHold hold(mLock);
    if (mSlots != nullptr && mSlotsSize != 0 && mNumSubTasks < mSlotCount)
    {
        // There is an empty slot, and none below mLowestFree.
        for (uint32 slot = mLowestFree; slot < mSlotCount; ++slot)
        {
            if (mSlots[slot] == nullptr)
            {
                mLowestFree = slot;
                return static_cast<int>(slot);
            }
        }
    }
    if (mSlotCount >= MAX_SLOTS)
    {
        return -1;
    }
    if (mSlotCount == mSlotCapacity)
    {
        // Geometric room, so that n sub-tasks cost O(log n) reallocations; when that much is
        // refused, the one slot asked for is tried alone.
        uint32 capacity = MAX_SLOTS;
        if (mSlotCapacity < FIRST_CAPACITY)
        {
            capacity = FIRST_CAPACITY;
        }
        else if (mSlotCapacity <= MAX_SLOTS / 2)
        {
            capacity = mSlotCapacity * 2;
        }
        void* grown = std::realloc(mSlots, capacity * sizeof(qelTask*));
        if (grown == nullptr)
        {
            capacity = mSlotCount + 1;
            grown = std::realloc(mSlots, capacity * sizeof(qelTask*));
            if (grown == nullptr)
            {
                return -1;
            }
        }
        mSlots = static_cast<qelTask**>(grown);
        mSlotCapacity = capacity;
    }
    mSlots[mSlotCount] = nullptr;
    ++mSlotCount;
    mSlotsSize = mSlotCount * static_cast<uint32>(sizeof(qelTask*));
    mLowestFree = mSlotCount - 1;
    return static_cast<int>(mSlotCount - 1);
}

int qelTask::getNumSubTasks()
{
    SectionHold hold(mLock);
    return static_cast<int>(mNumSubTasks);
}

qelTask* qelTask::getSubTask(int index)
{
    SectionHold hold(mLock);
    if (index < 0 || static_cast<uint32>(index) >= mSlotCount)
    {
        return nullptr;
    }
    return mSlots[index];
}

void qelTask::removeSubTask(int index)
{
    SectionHold hold(mLock);
    qelTask* task = getSubTask(index);
    if (task == nullptr)
    {
        return;
    }
    // The slot is emptied before the sub-task goes, so that nothing its destructor reaches can see
    // a deleted task in it.
    if (index >= 0 && static_cast<uint32>(index) < mSlotCount && mSlots[index] != nullptr)
    {
        mSlots[index] = nullptr;
        --mNumSubTasks;
        if (static_cast<uint32>(index) < mLowestFree)
        {
            mLowestFree = static_cast<uint32>(index);
        }
    }
    delete task;
}

void qelTask::removeSubTasks()
{
    SectionHold hold(mLock);
    if (mSlots == nullptr || mSlotsSize == 0)
    {
        return;
    }
    if (rtti::isExactly<qelTask>(*this))
    {
        // What removeSubTask does for every index when no derived class replaces it or getSubTask.
        for (uint32 slot = 0; slot < mSlotCount; ++slot)
        {
            qelTask* task = mSlots[slot];
            if (task != nullptr)
            {
                mSlots[slot] = nullptr;
                --mNumSubTasks;
                delete task;
            }
        }
    }
    else
    {
        // The count is read again each time: a derived removeSubTask may create or remove more.
        for (uint32 slot = 0; slot < mSlotCount; ++slot)
        {
            removeSubTask(static_cast<int>(slot));
        }
    }
    std::free(mSlots);
    mSlots = nullptr;
    mSlotsSize = 0;
    mSlotCount = 0;
    mSlotCapacity = 0;
    mNumSubTasks = 0;
    mLowestFree = 0;
}

bool qelTask::operator==(const qelTask& other) const
{
    return mProgress == other.mProgress && mState == other.mState && mDescription == other.mDescription;
}

bool qelTask::operator!=(const qelTask& other) const
{
    return !(*this == other);
}

bool qelTask::operator<(const qelTask& other) const
{
    return mProgress < other.mProgress;
}
} // namespace QELLIB
