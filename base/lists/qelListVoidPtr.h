#pragma once
// A list of pointers to anything (void*). It holds the pointers only: adding, removing, copying and
// destroying never touch the objects, which their owner keeps and frees. Equality is identity of
// address; sort() orders by address. A class of its own, as every list is (qelListT.h describes the
// design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListVoidPtr;
extern template class qelListT<qelListVoidPtr, void*>;

class QEL_API qelListVoidPtr : public qelListT<qelListVoidPtr, void*>
{
public:
    qelListVoidPtr();
    qelListVoidPtr(const qelListVoidPtr& other);
    ~qelListVoidPtr() override = default;
    qelListVoidPtr& operator=(const qelListVoidPtr& other);
};
} // namespace QELLIB
