#include "qelListIniSectionPtr.h"

#include "internal/qelIniNameIndex.h"
#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<config::qelListIniSectionPtr, config::INISECTION*>;

namespace config
{
qelListIniSectionPtr::qelListIniSectionPtr()
{
}

qelListIniSectionPtr::qelListIniSectionPtr(const qelListIniSectionPtr& other) : qelListT(other)
{
}

qelListIniSectionPtr::~qelListIniSectionPtr() = default;

qelListIniSectionPtr& qelListIniSectionPtr::operator=(const qelListIniSectionPtr& other)
{
    ++mChanges;
    qelListT::operator=(other);
    return *this;
}

void qelListIniSectionPtr::sort(const qelIComparator& comparator)
{
    ++mChanges;
    qelListT::sort(comparator);
}

bool qelListIniSectionPtr::erase(INISECTION* const& value)
{
    ++mChanges;
    return qelListT::erase(value);
}

bool qelListIniSectionPtr::erase(INDEX first, INDEX last)
{
    ++mChanges;
    return qelListT::erase(first, last);
}

bool qelListIniSectionPtr::erase(INDEX index)
{
    ++mChanges;
    return qelListT::erase(index);
}

void qelListIniSectionPtr::reverse()
{
    ++mChanges;
    qelListT::reverse();
}

bool qelListIniSectionPtr::add(const qelListIniSectionPtr& other)
{
    ++mChanges;
    return qelListT::add(other);
}

bool qelListIniSectionPtr::add(const qelListIniSectionPtr& other, INDEX index)
{
    ++mChanges;
    return qelListT::add(other, index);
}

bool qelListIniSectionPtr::add(INISECTION* const& value, INDEX index)
{
    ++mChanges;
    return qelListT::add(value, index);
}

void qelListIniSectionPtr::randomize()
{
    ++mChanges;
    qelListT::randomize();
}

void qelListIniSectionPtr::unique()
{
    ++mChanges;
    qelListT::unique();
}

INISECTION** qelListIniSectionPtr::min(const qelIComparator& comparator)
{
    ++mChanges;
    return qelListT::min(comparator);
}

INISECTION** qelListIniSectionPtr::max(const qelIComparator& comparator)
{
    ++mChanges;
    return qelListT::max(comparator);
}

void qelListIniSectionPtr::sort()
{
    ++mChanges;
    qelListT::sort();
}
} // namespace config
} // namespace QELLIB
