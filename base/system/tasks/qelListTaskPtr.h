#pragma once
// A list of pointers to tasks. It holds the pointers only: adding, removing, copying and destroying
// never touch the tasks, which their owner keeps and frees. Equality is identity of address;
// sort() orders by address. A class of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTask.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListTaskPtr;
extern template class qelListT<qelListTaskPtr, qelTask*>;

class QEL_API qelListTaskPtr : public qelListT<qelListTaskPtr, qelTask*>
{
public:
    qelListTaskPtr();
    qelListTaskPtr(const qelListTaskPtr& other);
    ~qelListTaskPtr() override;
    qelListTaskPtr& operator=(const qelListTaskPtr& other);
};
} // namespace QELLIB
