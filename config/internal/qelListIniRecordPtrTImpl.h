/*
 * Wraps each list operation so that every list it touches is marked with handOut, and then passes
 * the work unchanged to Base. The lists it marks are this list, the source list of add, the target
 * of subList, and both sides of a copy. Read-only calls such as min, max and the index getters
 * mark the list too, because the handler counts any read through these operations as handing the
 * records out. Only the copy constructor marks after Base has run. Every other operation marks
 * before Base's step.
 */
#pragma once
// The operations of qelListIniRecordPtrT. Included only by the source file that instantiates the
// design for a list of INI records (template class qelListIniRecordPtrT<L, R>;), so each list's
// code exists once, in qelConfig. Private to qelConfig; not installed.

#include "qelListIniRecordPtrT.h"
#include "internal/qelIniNameIndex.h"

namespace QELLIB
{
namespace config
{
// The constructors and the destructor are out of line: they need the index's destructor, which
// only this header knows.
template <class L, class R>
qelListIniRecordPtrT<L, R>::qelListIniRecordPtrT()
{
}

// Base copies first, and only then are both lists marked. So a copy never starts out unmarked, and
// neither does the list it came from.
template <class L, class R>
qelListIniRecordPtrT<L, R>::qelListIniRecordPtrT(const qelListIniRecordPtrT& other) : Base(other)
{
    other.handOut();
    handOut();
}

template <class L, class R>
qelListIniRecordPtrT<L, R>::~qelListIniRecordPtrT() = default;

template <class L, class R>
qelListIniRecordPtrT<L, R>& qelListIniRecordPtrT<L, R>::operator=(const qelListIniRecordPtrT& other)
{
    // Both lists are marked before Base assigns, so the marks are already in place whatever the
    // assignment leaves behind.
    other.handOut();
    handOut();
    Base::operator=(other);
    return *this;
}

template <class L, class R>
void qelListIniRecordPtrT<L, R>::sort(const qelIComparator& comparator)
{
    handOut();
    Base::sort(comparator);
}

template <class L, class R>
void qelListIniRecordPtrT<L, R>::clear()
{
    handOut();
    Base::clear();
}

template <class L, class R>
bool qelListIniRecordPtrT<L, R>::erase(R* const& value)
{
    handOut();
    return Base::erase(value);
}

template <class L, class R>
bool qelListIniRecordPtrT<L, R>::erase(INDEX first, INDEX last)
{
    handOut();
    return Base::erase(first, last);
}

template <class L, class R>
bool qelListIniRecordPtrT<L, R>::erase(INDEX index)
{
    handOut();
    return Base::erase(index);
}

template <class L, class R>
void qelListIniRecordPtrT<L, R>::reverse()
{
    handOut();
    Base::reverse();
}

template <class L, class R>
bool qelListIniRecordPtrT<L, R>::add(const L& other)
{
    handOut();
    // Base's add reaches into other's records, so other is marked as well as this list.
    other.handOut();
    return Base::add(other);
}

template <class L, class R>
bool qelListIniRecordPtrT<L, R>::add(const L& other, INDEX index)
{
    handOut();
    other.handOut();
    return Base::add(other, index);
}

template <class L, class R>
bool qelListIniRecordPtrT<L, R>::add(R* const& value)
{
    handOut();
    return Base::add(value);
}

template <class L, class R>
bool qelListIniRecordPtrT<L, R>::add(R* const& value, INDEX index)
{
    handOut();
    return Base::add(value, index);
}

template <class L, class R>
bool qelListIniRecordPtrT<L, R>::subList(L& out, INDEX start, uint32 count) const
{
    handOut();
    // The call is const for this list, but out is a different list that Base then fills from start
    // for count records, so it is marked too.
    out.handOut();
    return Base::subList(out, start, count);
}

template <class L, class R>
void qelListIniRecordPtrT<L, R>::randomize()
{
    handOut();
    Base::randomize();
}

template <class L, class R>
void qelListIniRecordPtrT<L, R>::unique()
{
    handOut();
    Base::unique();
}

template <class L, class R>
R** qelListIniRecordPtrT<L, R>::min(const qelIComparator& comparator)
{
    handOut();
    return Base::min(comparator);
}

template <class L, class R>
R* const* qelListIniRecordPtrT<L, R>::min(const qelIComparator& comparator) const
{
    // The const overloads call handOut as well, so handOut must be callable on a const list.
    handOut();
    return Base::min(comparator);
}

template <class L, class R>
R** qelListIniRecordPtrT<L, R>::max(const qelIComparator& comparator)
{
    handOut();
    return Base::max(comparator);
}

template <class L, class R>
R* const* qelListIniRecordPtrT<L, R>::max(const qelIComparator& comparator) const
{
    handOut();
    return Base::max(comparator);
}

template <class L, class R>
auto qelListIniRecordPtrT<L, R>::getMinIndex(const qelIComparator& comparator) -> INDEX
{
    handOut();
    return Base::getMinIndex(comparator);
}

template <class L, class R>
auto qelListIniRecordPtrT<L, R>::getMinIndex(const qelIComparator& comparator) const -> INDEX
{
    handOut();
    return Base::getMinIndex(comparator);
}

template <class L, class R>
auto qelListIniRecordPtrT<L, R>::getMaxIndex(const qelIComparator& comparator) -> INDEX
{
    handOut();
    return Base::getMaxIndex(comparator);
}

template <class L, class R>
auto qelListIniRecordPtrT<L, R>::getMaxIndex(const qelIComparator& comparator) const -> INDEX
{
    handOut();
    return Base::getMaxIndex(comparator);
}

template <class L, class R>
void qelListIniRecordPtrT<L, R>::getMinMaxIndex(const qelIComparator& comparator, INDEX& minIndex,
                                                INDEX& maxIndex) const
{
    // Only a const form exists here, and it still marks the list before Base reports both
    // positions.
    handOut();
    Base::getMinMaxIndex(comparator, minIndex, maxIndex);
}

template <class L, class R>
void qelListIniRecordPtrT<L, R>::sort()
{
    handOut();
    Base::sort();
}
} // namespace config
} // namespace QELLIB
