/*
 * Compiles the list template for qelProcess values once, here, to match the header's extern
 * template; copying and assignment pass through to that base.
 */
#include "qelListProcess.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<process::qelListProcess, process::qelProcess>;

namespace process
{
qelListProcess::qelListProcess()
{
}

qelListProcess::qelListProcess(const qelListProcess& other) : qelListT(other)
{
}

qelListProcess::~qelListProcess()
{
}

qelListProcess& qelListProcess::operator=(const qelListProcess& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace process
} // namespace QELLIB
