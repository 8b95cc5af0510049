#pragma once
// A list of signed 32-bit integers: a Windows long is 32 bits; the same element type as
// qelListSInt32. A class of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListLong;
extern template class qelListT<qelListLong, sint32>;

class QEL_API qelListLong : public qelListT<qelListLong, sint32>
{
public:
    qelListLong() {}
    qelListLong(const qelListLong& other);
    ~qelListLong() override = default;
    qelListLong& operator=(const qelListLong& other);
};
} // namespace QELLIB
