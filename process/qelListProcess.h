#pragma once
// A list of process objects, held by value: the list owns a copy of every process. Equality, find
// and sort() compare process ids only. A class of its own, as every list is (qelListT.h describes
// the design).

#include "qelListT.h"
#include "qelProcess.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace process
{
class QEL_API qelListProcess;
}
extern template class qelListT<process::qelListProcess, process::qelProcess>;

namespace process
{
class QEL_API qelListProcess : public qelListT<qelListProcess, qelProcess>
{
public:
    qelListProcess();
    qelListProcess(const qelListProcess& other);
    ~qelListProcess() override;
    qelListProcess& operator=(const qelListProcess& other);
};
} // namespace process
} // namespace QELLIB
