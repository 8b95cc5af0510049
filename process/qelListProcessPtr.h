#pragma once
// A list of pointers to process objects. It never owns them: adding, removing, copying and
// destroying leave the processes alone. Equality and sort() compare the pointers. A class of its
// own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelProcess.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace process
{
class QEL_API qelListProcessPtr;
}
extern template class qelListT<process::qelListProcessPtr, process::qelProcess*>;

namespace process
{
class QEL_API qelListProcessPtr : public qelListT<qelListProcessPtr, qelProcess*>
{
public:
    qelListProcessPtr();
    qelListProcessPtr(const qelListProcessPtr& other);
    ~qelListProcessPtr() override;
    qelListProcessPtr& operator=(const qelListProcessPtr& other);
};
} // namespace process
} // namespace QELLIB
