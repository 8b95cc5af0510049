/*
 * Instantiates the list template for model pointers here, matching the header's extern
 * declaration; the copy constructor and assignment forward to the template's.
 */
#include "qelListIModel.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// This explicit instantiation is what the header's extern template declaration points to.
template class qelListT<qelListIModel, qelIModel*>;

qelListIModel::qelListIModel()
{
}

qelListIModel::qelListIModel(const qelListIModel& other) : qelListT(other)
{
}

qelListIModel::~qelListIModel()
{
}

qelListIModel& qelListIModel::operator=(const qelListIModel& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
