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

    ~qelListIniRecordPtrT() override;

    void sort(const qelIComparator& comparator) override;
    void clear() override;
    bool erase(R* const& value) override;
    bool erase(INDEX first, INDEX last) override;
    bool erase(INDEX index) override;
    void reverse() override;
    bool add(const L& other) override;
    bool add(const L& other, INDEX index) override;
    bool add(R* const& value) override;
    bool add(R* const& value, INDEX index) override;
    R*& get(INDEX index) override
    {
        handOut();
        return Base::get(index);
    }
    R* const& get(INDEX index) const override
    {
        handOut();
        return Base::get(index);
    }
    bool subList(L& out, INDEX start, uint32 count) const override;
    void randomize() override;
    void unique() override;
    R** min(const qelIComparator& comparator) override;
    R* const* min(const qelIComparator& comparator) const override;
    R** max(const qelIComparator& comparator) override;
    R* const* max(const qelIComparator& comparator) const override;
    INDEX getMinIndex(const qelIComparator& comparator) override;
    INDEX getMinIndex(const qelIComparator& comparator) const override;
    INDEX getMaxIndex(const qelIComparator& comparator) override;
    INDEX getMaxIndex(const qelIComparator& comparator) const override;
    void getMinMaxIndex(const qelIComparator& comparator, INDEX& minIndex, INDEX& maxIndex) const override;
    R*& operator[](uint32 index) override { return get(INDEX(index)); }
    R* const& operator[](uint32 index) const override { return get(INDEX(index)); }
    void sort() override;

protected:
    qelListIniRecordPtrT();
    qelListIniRecordPtrT(const qelListIniRecordPtrT& other);            // both lists count as handed out
    qelListIniRecordPtrT& operator=(const qelListIniRecordPtrT& other); // both lists count as handed out

private:
    friend struct internal::IniListAccess;

    void handOut() const { mHandedOut.store(true, std::memory_order_relaxed); }

    // Relaxed atomic: a const read sets it, and several threads may read one tree at once.
    mutable std::atomic<bool> mHandedOut{false};
    std::unique_ptr<internal::IniNameIndex> mIndex; // built on the first lookup, never copied
};
} // namespace config
} // namespace QELLIB
