/*
 * Instantiates qelListT for qelListTask here, where the header's extern template declaration
 * expects it, and passes construction, copying and assignment straight to that base.
 */
#include "qelListTask.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListTask, qelTask>;

qelListTask::qelListTask()
{
}

qelListTask::qelListTask(const qelListTask& other) : qelListT(other)
{
}

qelListTask::~qelListTask()
{
}

qelListTask& qelListTask::operator=(const qelListTask& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
