#pragma once
// A list of signed 32-bit integers. A class of its own, as every list is (qelListT.h describes the
// design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListSInt32;
extern template class qelListT<qelListSInt32, sint32>;

class QEL_API qelListSInt32 : public qelListT<qelListSInt32, sint32>
{
public:
    qelListSInt32() {}
    qelListSInt32(const qelListSInt32& other);
    ~qelListSInt32() override = default;
    qelListSInt32& operator=(const qelListSInt32& other);
};
} // namespace QELLIB
