#pragma once
// A hash index of the names in one list of INI records (parameters of a section, or sections of a
// tree): every record's position under the hash of its name, and the lookup of the first record
// of a name through it.
//
// Records are plain structures whose names their holders may change in place, which no index
// sees. So the index answers only for names nobody outside the handler can have changed:
// - a list that handed records out through its own operations is scanned, for good;
// - a record the handler itself handed out (findParam, findSection, createParam, createSection)
//   is "tainted": its slot stops answering, and every lookup compares its current name instead.
// The list changes only through the handler's appends while it is not handed out, which keep the
// index up to date, so positions stay valid.

#include "qelIniRecords.h"
#include "qelListIniRecordPtrT.h"
#include "qelString.h"
#include "qelTypes.h"
#include "internal/qelListStorage.h"

#include <cstring>
#include <vector>

namespace QELLIB
{
namespace config
{
namespace internal
{
uint32 hashIniName(const char* text, size_t length);

inline uint64 loadIni8(const char* bytes)
{
    uint64 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline uint32 loadIni4(const char* bytes)
{
    uint32 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Byte-wise equality of a record's name and a text. Names of one file mostly share their beginning
// and differ near the end ("key17 ", "key18 "): sizes first, then the last word, without a library
// call for the short names a file holds.
inline bool sameIniName(const qelString& name, const char* text, size_t length)
{
    if (name.size() != length)
    {
        return false;
    }
    const char* bytes = name.c_str();
    if (length >= 8)
    {
        if (loadIni8(bytes + length - 8) != loadIni8(text + length - 8))
        {
            return false;
        }
        return length <= 16 ? loadIni8(bytes) == loadIni8(text) : std::memcmp(bytes, text, length - 8) == 0;
    }
    if (length >= 4)
    {
        return loadIni4(bytes + length - 4) == loadIni4(text + length - 4) && loadIni4(bytes) == loadIni4(text);
    }
    for (size_t i = 0; i < length; ++i)
    {
        if (bytes[i] != text[i])
        {
            return false;
        }
    }
    return true;
}

// The records of a list and whether it was handed out, for the handler and the index only.
struct IniListAccess
{
    template <class L, class R>
    static std::vector<R*>& records(const qelListIniRecordPtrT<L, R>& list)
    {
        return QELLIB::internal::ListStorage<L, R*>::of(const_cast<qelListIniRecordPtrT<L, R>&>(list));
    }

    template <class L, class R>
    static bool handedOut(const qelListIniRecordPtrT<L, R>& list)
    {
        return list.mHandedOut.load(std::memory_order_relaxed);
    }

    template <class L, class R>
    static std::unique_ptr<IniNameIndex>& index(qelListIniRecordPtrT<L, R>& list)
    {
        return list.mIndex;
    }
};

class IniNameIndex
{
public:
    static constexpr uint32 NONE = 0xFFFFFFFFu;

    // The first record of the name in the list, null for none.
    template <class L, class R>
    static R* first(qelListIniRecordPtrT<L, R>& list, const char* text, size_t length)
    {
        auto& records = IniListAccess::records(list);
        if (IniListAccess::handedOut(list))
        {
            return scan(records, text, length);
        }
        const uint32 found = of(list).find(records, text, length, hashIniName(text, length));
        return found == NONE ? nullptr : records[found];
    }

    // Appends a record the handler made, and lets the index follow.
    template <class L, class R>
    static void append(qelListIniRecordPtrT<L, R>& list, R* record)
    {
        auto& records = IniListAccess::records(list);
        records.push_back(record);
        IniNameIndex* index = IniListAccess::index(list).get();
        if (index != nullptr && !IniListAccess::handedOut(list))
        {
            index->add(records.size() - 1, hashIniName(record->name.c_str(), record->name.size()));
        }
    }

    // The record at that position goes to someone who may rename it.
    template <class L, class R>
    static void taint(qelListIniRecordPtrT<L, R>& list, R* record)
    {
        if (IniListAccess::handedOut(list))
        {
            return;
        }
        auto& records = IniListAccess::records(list);
        IniNameIndex& index = of(list);
        // An untainted record still has the name it was indexed under.
        const uint32 hash = hashIniName(record->name.c_str(), record->name.size());
        for (uint32 slot = hash & index.mask();; slot = (slot + 1) & index.mask())
        {
            Slot& entry = index.mSlots[slot];
            if (entry.position == 0)
            {
                return; // tainted already (under its new name)
            }
            if (!entry.tainted && records[entry.position - 1] == record)
            {
                entry.tainted = true;
                index.mTainted.push_back(entry.position - 1);
                return;
            }
        }
    }

    // The first position whose record holds the name.
    template <class Record>
    uint32 find(const std::vector<Record*>& records, const char* text, size_t length, uint32 hash) const
    {
        uint32 best = NONE;
        for (uint32 slot = hash & mask(); mSlots[slot].position != 0; slot = (slot + 1) & mask())
        {
            const Slot& entry = mSlots[slot];
            const uint32 position = entry.position - 1;
            if (entry.hash == hash && !entry.tainted && position < best &&
                sameIniName(records[position]->name, text, length))
            {
                best = position;
            }
        }
        for (uint32 position : mTainted)
        {
            if (position < best && records[position] != nullptr && sameIniName(records[position]->name, text, length))
            {
                best = position;
            }
        }
        return best;
    }

private:
    struct Slot
    {
        uint32 hash = 0;
        uint32 position = 0; // one more than the record's, 0 for a free slot
        bool tainted = false;
    };

    template <class L, class R>
    static IniNameIndex& of(qelListIniRecordPtrT<L, R>& list)
    {
        std::unique_ptr<IniNameIndex>& index = IniListAccess::index(list);
        if (!index)
        {
            index.reset(new IniNameIndex());
            const auto& records = IniListAccess::records(list);
            for (size_t i = 0; i < records.size(); ++i)
            {
                if (records[i] != nullptr)
                {
                    index->add(i, hashIniName(records[i]->name.c_str(), records[i]->name.size()));
                }
            }
        }
        return *index;
    }

    template <class Record>
    static Record* scan(const std::vector<Record*>& records, const char* text, size_t length)
    {
        for (Record* record : records)
        {
            if (record != nullptr && sameIniName(record->name, text, length))
            {
                return record;
            }
        }
        return nullptr;
    }

    uint32 mask() const { return static_cast<uint32>(mSlots.size()) - 1; }
    void add(size_t position, uint32 hash);

    std::vector<Slot> mSlots = std::vector<Slot>(16);
    uint32 mUsed = 0;
    std::vector<uint32> mTainted; // positions of tainted records, in the order they were tainted
};
} // namespace internal
} // namespace config
} // namespace QELLIB
