#pragma once
// A list of pointers to INI sections (config::INISECTION*), as a tree keeps them in file order.
// It holds the pointers only: adding, removing, copying and destroying never touch the records,
// which the tree owns and qelIniFileHandler::freeMem frees. Equality is identity of address;
// sort() orders by address. A class of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
namespace config
{
struct QEL_API INISECTION; // exported, or the list's instantiation is hidden with it
class QEL_API qelListIniSectionPtr;
namespace internal
{
class IniNameIndex;
}
} // namespace config
extern template class qelListT<config::qelListIniSectionPtr, config::INISECTION*>;

namespace config
{
class QEL_API qelListIniSectionPtr : public qelListT<qelListIniSectionPtr, INISECTION*>
{
public:
    qelListIniSectionPtr();
    qelListIniSectionPtr(const qelListIniSectionPtr& other);
    ~qelListIniSectionPtr() override;
    qelListIniSectionPtr& operator=(const qelListIniSectionPtr& other);

    // Every operation that can change the elements counts the change, so that the handler's name
    // index (internal/qelIniNameIndex.h) knows when to rebuild; a non-const get or [] counts as one.
    using qelListT::add;
    using qelListT::erase;
    using qelListT::get;
    using qelListT::max;
    using qelListT::min;
    using qelListT::sort;
    using qelListT::operator[];
    void sort(const qelIComparator& comparator) override;
    void clear() override
    {
        ++mChanges;
        qelListT::clear();
    }
    bool erase(INISECTION* const& value) override;
    bool erase(INDEX first, INDEX last) override;
    bool erase(INDEX index) override;
    void reverse() override;
    bool add(const qelListIniSectionPtr& other) override;
    bool add(const qelListIniSectionPtr& other, INDEX index) override;
    bool add(INISECTION* const& value) override
    {
        ++mChanges;
        return qelListT::add(value);
    }
    bool add(INISECTION* const& value, INDEX index) override;
    INISECTION*& get(INDEX index) override
    {
        ++mChanges;
        return qelListT::get(index);
    }
    void randomize() override;
    void unique() override;
    INISECTION** min(const qelIComparator& comparator) override;
    INISECTION** max(const qelIComparator& comparator) override;
    INISECTION*& operator[](uint32 index) override
    {
        ++mChanges;
        return qelListT::get(INDEX(index));
    }
    void sort() override;

private:
    friend class internal::IniNameIndex;

    uint64 mChanges = 0;
    std::unique_ptr<internal::IniNameIndex> mIndex; // built on the first lookup, never copied
};
} // namespace config
} // namespace QELLIB
