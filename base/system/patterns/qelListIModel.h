#pragma once
// A list of pointers to models, as a controller keeps and copies out. It holds the pointers
// only: adding, removing, copying and destroying never touch the models, which their owner keeps
// and frees. Equality is identity of address; sort() orders by address. A class of its own, as
// every list is (qelListT.h says why).

#include "qelIModel.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListIModel;
extern template class qelListT<qelListIModel, qelIModel*>;

class QEL_API qelListIModel : public qelListT<qelListIModel, qelIModel*>
{
public:
    qelListIModel();
    qelListIModel(const qelListIModel& other);
    ~qelListIModel() override;
    qelListIModel& operator=(const qelListIModel& other);
};
} // namespace QELLIB
