#pragma once
// A list of weekdays, held by value. Equality and sort() work on the stored integer, also for a
// value that is no weekday: Sunday first, Saturday last. A class of its own, as every list is
// (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"
#include "qelWeekDay.h"

namespace QELLIB
{
class QEL_API qelListWeekDay;
extern template class qelListT<qelListWeekDay, qelWeekDay>;

class QEL_API qelListWeekDay : public qelListT<qelListWeekDay, qelWeekDay>
{
public:
    qelListWeekDay();
    qelListWeekDay(const qelListWeekDay& other);
    ~qelListWeekDay() override = default;
    qelListWeekDay& operator=(const qelListWeekDay& other);
};
} // namespace QELLIB
