#pragma once
// A list of pointers to texts (qelString*). It holds the pointers only: adding, removing, copying
// and destroying never touch the objects, which their owner keeps and frees. Equality is identity
// of address; sort() orders by address. A class of its own, as every list is (qelListT.h describes
// the design).

#include "qelListT.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListStringPtr;
extern template class qelListT<qelListStringPtr, qelString*>;

class QEL_API qelListStringPtr : public qelListT<qelListStringPtr, qelString*>
{
public:
    qelListStringPtr();
    qelListStringPtr(const qelListStringPtr& other);
    ~qelListStringPtr() override = default;
    qelListStringPtr& operator=(const qelListStringPtr& other);
};
} // namespace QELLIB
