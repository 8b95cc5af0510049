#pragma once
// A hash index of the names in one list of INI records (parameters of a section, or sections of a
// tree): name to the position of the first record of that name. It holds hashes and positions
// only and compares against the records' names themselves, so a record renamed in place is no
// longer found under its old name. The list owns it and counts its own changes; an index whose
// count differs is rebuilt before use.

#include "qelTypes.h"

#include <cstring>
#include <vector>

namespace QELLIB
{
namespace config
{
namespace internal
{
uint32 hashIniName(const char* text, size_t length);

class IniNameIndex
{
public:
    static constexpr uint32 NONE = 0xFFFFFFFFu;

    // The list's index, rebuilt when the list changed since it was last brought up to date.
    template <class List>
    static IniNameIndex& synced(List& list)
    {
        if (!list.mIndex)
        {
            list.mIndex.reset(new IniNameIndex());
        }
        IniNameIndex& index = *list.mIndex;
        if (!index.mBuilt || index.mSyncedAt != list.mChanges)
        {
            index.rebuild(list);
        }
        return index;
    }

    // The list's index when it is up to date, else null: taken before an append, which it can
    // then follow (follow) instead of being rebuilt.
    template <class List>
    static IniNameIndex* current(List& list)
    {
        IniNameIndex* index = list.mIndex.get();
        return index != nullptr && index->mBuilt && index->mSyncedAt == list.mChanges ? index : nullptr;
    }

    // Takes in the record appended last, if its name is new.
    template <class List>
    void follow(List& list, uint32 hash)
    {
        const List& view = list; // a non-const get would count as a change
        const uint32 position = view.List::size() - 1;
        if (view.List::get(position) != nullptr)
        {
            add(view, position, hash);
        }
        mSyncedAt = list.mChanges;
    }

    template <class List>
    uint32 find(const List& list, const char* text, size_t length, uint32 hash) const
    {
        if (mSlots.empty())
        {
            return NONE;
        }
        const uint32 mask = static_cast<uint32>(mSlots.size()) - 1;
        for (uint32 slot = hash & mask;; slot = (slot + 1) & mask)
        {
            const Slot& entry = mSlots[slot];
            if (entry.position == 0)
            {
                return NONE;
            }
            if (entry.hash == hash && entry.position - 1 < list.List::size())
            {
                const auto* record = list.List::get(entry.position - 1);
                if (record != nullptr && record->name.size() == length &&
                    std::memcmp(record->name.c_str(), text, length) == 0)
                {
                    return entry.position - 1;
                }
            }
        }
    }

    template <class List>
    void rebuild(const List& list)
    {
        const uint32 count = list.List::size();
        uint32 capacity = 16;
        while (capacity < 2 * count)
        {
            capacity *= 2;
        }
        mSlots.assign(capacity, Slot());
        mUsed = 0;
        for (uint32 i = 0; i < count; ++i)
        {
            const auto* record = list.List::get(i);
            if (record != nullptr)
            {
                add(list, i, hashIniName(record->name.c_str(), record->name.size()));
            }
        }
        mSyncedAt = list.mChanges;
        mBuilt = true;
    }

private:
    struct Slot
    {
        uint32 hash = 0;
        uint32 position = 0; // one more than the record's, 0 for a free slot
    };

    // Records the position unless an earlier record has the same name.
    template <class List>
    void add(const List& list, uint32 position, uint32 hash)
    {
        const auto* record = list.List::get(position);
        if (find(list, record->name.c_str(), record->name.size(), hash) != NONE)
        {
            return;
        }
        if (2 * (mUsed + 1) > mSlots.size())
        {
            grow();
        }
        const uint32 mask = static_cast<uint32>(mSlots.size()) - 1;
        uint32 slot = hash & mask;
        while (mSlots[slot].position != 0)
        {
            slot = (slot + 1) & mask;
        }
        mSlots[slot].hash = hash;
        mSlots[slot].position = position + 1;
        ++mUsed;
    }

    void grow();

    std::vector<Slot> mSlots;
    uint32 mUsed = 0;
    uint64 mSyncedAt = 0;
    bool mBuilt = false;
};
} // namespace internal
} // namespace config
} // namespace QELLIB
