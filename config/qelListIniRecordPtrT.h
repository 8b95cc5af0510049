#pragma once
// qelListIniRecordPtrT: a list of pointers to INI records of type R, the one design behind
// qelListIniParamPtr (R = INIPARAM) and qelListIniSectionPtr (R = INISECTION). Each derives from
// qelListIniRecordPtrT<list class, R>, which is a qelListT<list class, R*>. It holds the pointers
// only: adding, removing, copying and destroying never touch the records, which the tree owns and
// qelIniFileHandler::freeMem frees. Equality is identity of address; sort() orders by address.
//
// The handler finds names through a hash index of the list, which it trusts only while nobody
// outside the handler can have renamed a record in place: every operation below that hands a
// record, or the list's order, to its caller marks the list as handed out for good, and the
// handler then scans it as the lookups always did. Results are the same either way; only their
// cost differs. Each operation marks the list, then does what every list does (qelListT.h).
//
// The operations are defined in the library, instantiated once per list class next to its own
// members; a program never instantiates this template itself.

#include "qelListT.h"
#include "qelTypes.h"

#include <atomic>
#include <memory>

namespace QELLIB
{
namespace config
{
namespace internal
{
class IniNameIndex;
struct IniListAccess;
} // namespace internal

template <class L, class R>
class QEL_API qelListIniRecordPtrT : public qelListT<L, R*>
{
    using Base = qelListT<L, R*>;

public:
    using typename Base::INDEX;

    // Drops the pointers and the name index; the records stay, the tree owns them.
    ~qelListIniRecordPtrT() override;

    // Orders the pointers by comparator (compare gets the address of a pointer, an R* const*); not
    // stable.
    void sort(const qelIComparator& comparator) override;
    // Removes every pointer; the records stay.
    void clear() override;
    // Removes the first pointer equal to value (the same address); false when none is.
    bool erase(R* const& value) override;
    // Removes the pointers in [first, last), as qelListT does; the records stay.
    bool erase(INDEX first, INDEX last) override;
    // Removes the pointer at index, as qelListT does; the record stays.
    bool erase(INDEX index) override;
    // Reverses the order of the pointers.
    void reverse() override;
    // Appends other's pointers; other counts as handed out too.
    bool add(const L& other) override;
    // Inserts other's pointers before index, as qelListT does; other counts as handed out too.
    bool add(const L& other, INDEX index) override;
    // Appends the pointer; the list takes no ownership of the record.
    bool add(R* const& value) override;
    // Inserts the pointer before index, as qelListT does (0 appends).
    bool add(R* const& value, INDEX index) override;
    // The stored pointer at index, which the caller may repoint; at or above size() ends the
    // process with a message on stderr.
    R*& get(INDEX index) override
    {
        handOut();
        return Base::get(index);
    }
    // The stored pointer at index; at or above size() ends the process with a message on stderr.
    R* const& get(INDEX index) const override
    {
        handOut();
        return Base::get(index);
    }
    // Replaces out's pointers by at most count of this list's from start on; out counts as handed
    // out too.
    bool subList(L& out, INDEX start, uint32 count) const override;
    // Puts the pointers in a random order, as qelListT does.
    void randomize() override;
    // Removes every pointer to an address that an earlier one holds; the others keep their order.
    void unique() override;
    // The address of the stored pointer at getMinIndex(comparator); null on an empty list.
    R** min(const qelIComparator& comparator) override;
    R* const* min(const qelIComparator& comparator) const override;
    // The address of the stored pointer at getMaxIndex(comparator); null on an empty list.
    R** max(const qelIComparator& comparator) override;
    R* const* max(const qelIComparator& comparator) const override;
    // The position of the pointer that the comparator puts first, as getMinMaxIndex finds it.
    INDEX getMinIndex(const qelIComparator& comparator) override;
    INDEX getMinIndex(const qelIComparator& comparator) const override;
    // The position of the pointer that the comparator puts last, as getMinMaxIndex finds it.
    INDEX getMaxIndex(const qelIComparator& comparator) override;
    INDEX getMaxIndex(const qelIComparator& comparator) const override;
    // The positions of the first and the last pointer in the comparator's order, as qelListT
    // finds them.
    void getMinMaxIndex(const qelIComparator& comparator, INDEX& minIndex, INDEX& maxIndex) const override;
    // The stored pointer at index, as get gives it.
    R*& operator[](uint32 index) override { return get(INDEX(index)); }
    // The stored pointer at index, as get gives it.
    R* const& operator[](uint32 index) const override { return get(INDEX(index)); }
    // Ascending by address; not stable.
    void sort() override;

protected:
    // An empty list, not handed out.
    qelListIniRecordPtrT();
    // The same pointers, without the index; both lists count as handed out.
    qelListIniRecordPtrT(const qelListIniRecordPtrT& other);
    // Replaces the pointers by other's; both lists count as handed out.
    qelListIniRecordPtrT& operator=(const qelListIniRecordPtrT& other);

private:
    friend struct internal::IniListAccess;

    void handOut() const { mHandedOut.store(true, std::memory_order_relaxed); }

    // Relaxed atomic: a const read sets it, and several threads may read one tree at once.
    mutable std::atomic<bool> mHandedOut{false};
    std::unique_ptr<internal::IniNameIndex> mIndex; // built on the first lookup, never copied
};
} // namespace config
} // namespace QELLIB
