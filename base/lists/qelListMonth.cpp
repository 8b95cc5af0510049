/*
 * Compiles the month list's template code and its out-of-line members in this unit.
 */
#include "qelListMonth.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListMonth, qelMonth>;

qelListMonth::qelListMonth()
{
}

qelListMonth::qelListMonth(const qelListMonth& other) : qelListT(other)
{
}

qelListMonth& qelListMonth::operator=(const qelListMonth& other)
{
    // Only the base assignment runs; this class has no fields.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
