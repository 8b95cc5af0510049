#pragma once
// A list of pointers to INI parameters (config::INIPARAM*), as a section keeps them in file order.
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
struct QEL_API INIPARAM; // exported, or the list's instantiation is hidden with it
class QEL_API qelListIniParamPtr;
namespace internal
{
class IniNameIndex;
}
} // namespace config
extern template class qelListT<config::qelListIniParamPtr, config::INIPARAM*>;

namespace config
{
class QEL_API qelListIniParamPtr : public qelListT<qelListIniParamPtr, INIPARAM*>
{
public:
    qelListIniParamPtr();
    qelListIniParamPtr(const qelListIniParamPtr& other);
    ~qelListIniParamPtr() override;
    qelListIniParamPtr& operator=(const qelListIniParamPtr& other);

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
    bool erase(INIPARAM* const& value) override;
    bool erase(INDEX first, INDEX last) override;
    bool erase(INDEX index) override;
    void reverse() override;
    bool add(const qelListIniParamPtr& other) override;
    bool add(const qelListIniParamPtr& other, INDEX index) override;
    bool add(INIPARAM* const& value) override
    {
        ++mChanges;
        return qelListT::add(value);
    }
    bool add(INIPARAM* const& value, INDEX index) override;
    INIPARAM*& get(INDEX index) override
    {
        ++mChanges;
        return qelListT::get(index);
    }
    void randomize() override;
    void unique() override;
    INIPARAM** min(const qelIComparator& comparator) override;
    INIPARAM** max(const qelIComparator& comparator) override;
    INIPARAM*& operator[](uint32 index) override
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
