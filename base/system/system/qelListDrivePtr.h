#pragma once
// A list of pointers to drives. It holds the pointers only: adding, removing, copying and destroying never touch the
// drives, which their owner keeps and frees. Equality is identity of address; sort() orders by address. A class of its
// own, as every list is (qelListT.h describes the design).

#include "qelDrive.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListDrivePtr;
extern template class qelListT<qelListDrivePtr, qelDrive*>;

class QEL_API qelListDrivePtr : public qelListT<qelListDrivePtr, qelDrive*>
{
public:
    qelListDrivePtr();
    qelListDrivePtr(const qelListDrivePtr& other);
    ~qelListDrivePtr() override = default;
    qelListDrivePtr& operator=(const qelListDrivePtr& other);
};
} // namespace QELLIB
