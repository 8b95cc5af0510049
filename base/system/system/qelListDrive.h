#pragma once
// A list of drives, held by value. Equality, find and sort() use the drive letter alone (qelDrive's operators). A class
// of its own, as every list is (qelListT.h describes the design).

#include "qelDrive.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListDrive;
extern template class qelListT<qelListDrive, qelDrive>;

class QEL_API qelListDrive : public qelListT<qelListDrive, qelDrive>
{
public:
    qelListDrive();
    qelListDrive(const qelListDrive& other);
    ~qelListDrive() override = default;
    qelListDrive& operator=(const qelListDrive& other);
};
} // namespace QELLIB
