#include "qelListIniParamPtr.h"

#include "internal/qelIniNameIndex.h"
#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<config::qelListIniParamPtr, config::INIPARAM*>;

namespace config
{
qelListIniParamPtr::qelListIniParamPtr()
{
}

qelListIniParamPtr::qelListIniParamPtr(const qelListIniParamPtr& other) : qelListT(other)
{
}

qelListIniParamPtr::~qelListIniParamPtr() = default;

qelListIniParamPtr& qelListIniParamPtr::operator=(const qelListIniParamPtr& other)
{
    ++mChanges;
    qelListT::operator=(other);
    return *this;
}

void qelListIniParamPtr::sort(const qelIComparator& comparator)
{
    ++mChanges;
    qelListT::sort(comparator);
}

bool qelListIniParamPtr::erase(INIPARAM* const& value)
{
    ++mChanges;
    return qelListT::erase(value);
}

bool qelListIniParamPtr::erase(INDEX first, INDEX last)
{
    ++mChanges;
    return qelListT::erase(first, last);
}

bool qelListIniParamPtr::erase(INDEX index)
{
    ++mChanges;
    return qelListT::erase(index);
}

void qelListIniParamPtr::reverse()
{
    ++mChanges;
    qelListT::reverse();
}

bool qelListIniParamPtr::add(const qelListIniParamPtr& other)
{
    ++mChanges;
    return qelListT::add(other);
}

bool qelListIniParamPtr::add(const qelListIniParamPtr& other, INDEX index)
{
    ++mChanges;
    return qelListT::add(other, index);
}

bool qelListIniParamPtr::add(INIPARAM* const& value, INDEX index)
{
    ++mChanges;
    return qelListT::add(value, index);
}

void qelListIniParamPtr::randomize()
{
    ++mChanges;
    qelListT::randomize();
}

void qelListIniParamPtr::unique()
{
    ++mChanges;
    qelListT::unique();
}

INIPARAM** qelListIniParamPtr::min(const qelIComparator& comparator)
{
    ++mChanges;
    return qelListT::min(comparator);
}

INIPARAM** qelListIniParamPtr::max(const qelIComparator& comparator)
{
    ++mChanges;
    return qelListT::max(comparator);
}

void qelListIniParamPtr::sort()
{
    ++mChanges;
    qelListT::sort();
}
} // namespace config
} // namespace QELLIB
