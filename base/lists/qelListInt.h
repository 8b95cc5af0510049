#pragma once
// A list of signed 32-bit integers (int). A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListInt;
extern template class qelListT<qelListInt, int>;

class QEL_API qelListInt : public qelListT<qelListInt, int>
{
public:
    qelListInt() {}
    qelListInt(const qelListInt& other);
    ~qelListInt() override = default;
    qelListInt& operator=(const qelListInt& other);
};
} // namespace QELLIB
