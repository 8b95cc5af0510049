/*
 * Emits the shared list template's code for this weekday list here and forwards copying and
 * assignment to that base.
 */
#include "qelListWeekDay.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListWeekDay, qelWeekDay>;

qelListWeekDay::qelListWeekDay()
{
}

qelListWeekDay::qelListWeekDay(const qelListWeekDay& other) : qelListT(other)
{
}

qelListWeekDay& qelListWeekDay::operator=(const qelListWeekDay& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
