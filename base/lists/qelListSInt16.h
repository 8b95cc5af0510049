#pragma once
// A list of signed 16-bit integers. A class of its own, as every list is (qelListT.h describes the
// design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListSInt16;
extern template class qelListT<qelListSInt16, sint16>;

class QEL_API qelListSInt16 : public qelListT<qelListSInt16, sint16>
{
public:
    qelListSInt16() {}
    qelListSInt16(const qelListSInt16& other);
    ~qelListSInt16() override = default;
    qelListSInt16& operator=(const qelListSInt16& other);
};
} // namespace QELLIB
