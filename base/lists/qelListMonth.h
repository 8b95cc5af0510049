#pragma once
// A list of months, held by value. Equality and sort() work on the stored integer, also for a value
// that is no month: January first, December last. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelMonth.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListMonth;
extern template class qelListT<qelListMonth, qelMonth>;

class QEL_API qelListMonth : public qelListT<qelListMonth, qelMonth>
{
public:
    qelListMonth();
    qelListMonth(const qelListMonth& other);
    ~qelListMonth() override = default;
    qelListMonth& operator=(const qelListMonth& other);
};
} // namespace QELLIB
