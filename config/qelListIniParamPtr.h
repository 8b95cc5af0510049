#pragma once
// A list of pointers to INI parameters (config::INIPARAM*), as a section keeps them in file order.
// It holds the pointers only: adding, removing, copying and destroying never touch the records,
// which the tree owns and qelIniFileHandler::freeMem frees. Equality is identity of address;
// sort() orders by address. A class of its own, as every list is (qelListT.h describes the design).
//
// The handler finds names through a hash index of the list (internal/qelIniNameIndex.h), which
// it trusts only while nobody outside the handler can have renamed a record in place: every
// operation below that hands a record, or the list's order, to its caller marks the list as
// handed out for good, and the handler then scans it as the lookups always did. Results are the
// same either way; only their cost differs.

#include "qelListT.h"
#include "qelTypes.h"

#include <atomic>
#include <memory>

namespace QELLIB
{
namespace config
{
struct QEL_API INIPARAM; // exported, or the list's instantiation is hidden with it
class QEL_API qelListIniParamPtr;
namespace internal
{
class IniNameIndex;
struct IniListAccess;
} // namespace internal
} // namespace config
extern template class qelListT<config::qelListIniParamPtr, config::INIPARAM*>;

namespace config
{
class QEL_API qelListIniParamPtr : public qelListT<qelListIniParamPtr, INIPARAM*>
{
public:
    qelListIniParamPtr();
    qelListIniParamPtr(const qelListIniParamPtr& other); // both lists count as handed out
    ~qelListIniParamPtr() override;
    qelListIniParamPtr& operator=(const qelListIniParamPtr& other); // both lists count as handed out

    using qelListT::add;
    using qelListT::erase;
    using qelListT::get;
    using qelListT::max;
    using qelListT::min;
    using qelListT::sort;
    using qelListT::operator[];
    void sort(const qelIComparator& comparator) override;
    void clear() override;
    bool erase(INIPARAM* const& value) override;
    bool erase(INDEX first, INDEX last) override;
    bool erase(INDEX index) override;
    void reverse() override;
    bool add(const qelListIniParamPtr& other) override;
    bool add(const qelListIniParamPtr& other, INDEX index) override;
    bool add(INIPARAM* const& value) override;
    bool add(INIPARAM* const& value, INDEX index) override;
    INIPARAM*& get(INDEX index) override
    {
        handOut();
        return qelListT::get(index);
    }
    INIPARAM* const& get(INDEX index) const override
    {
        handOut();
        return qelListT::get(index);
    }
    bool subList(qelListIniParamPtr& out, INDEX start, uint32 count) const override;
    void randomize() override;
    void unique() override;
    INIPARAM** min(const qelIComparator& comparator) override;
    INIPARAM* const* min(const qelIComparator& comparator) const override;
    INIPARAM** max(const qelIComparator& comparator) override;
    INIPARAM* const* max(const qelIComparator& comparator) const override;
    INDEX getMinIndex(const qelIComparator& comparator) override;
    INDEX getMinIndex(const qelIComparator& comparator) const override;
    INDEX getMaxIndex(const qelIComparator& comparator) override;
    INDEX getMaxIndex(const qelIComparator& comparator) const override;
    void getMinMaxIndex(const qelIComparator& comparator, INDEX& minIndex, INDEX& maxIndex) const override;
    INIPARAM*& operator[](uint32 index) override { return get(INDEX(index)); }
    INIPARAM* const& operator[](uint32 index) const override { return get(INDEX(index)); }
    void sort() override;

private:
    friend class internal::IniNameIndex;
    friend struct internal::IniListAccess;

    void handOut() const { mHandedOut.store(true, std::memory_order_relaxed); }

    // Relaxed atomic: a const read sets it, and several threads may read one tree at once.
    mutable std::atomic<bool> mHandedOut{false};
    std::unique_ptr<internal::IniNameIndex> mIndex; // built on the first lookup, never copied
};
} // namespace config
} // namespace QELLIB
