#pragma once
// A list of pointers to image savers, as qelImageManager keeps and copies out. It never owns the
// savers: adding, removing, copying and destroying leave them alone. Equality and sort() compare the
// pointers. A class of its own, as every list is (see qelListT.h).

#include "qelImageSaver.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace imaging
{
class QEL_API qelListImageSaverPtr;
}
extern template class qelListT<imaging::qelListImageSaverPtr, imaging::qelImageSaver*>;

namespace imaging
{
class QEL_API qelListImageSaverPtr : public qelListT<qelListImageSaverPtr, qelImageSaver*>
{
public:
    qelListImageSaverPtr();
    qelListImageSaverPtr(const qelListImageSaverPtr& other);
    ~qelListImageSaverPtr() override = default;
    qelListImageSaverPtr& operator=(const qelListImageSaverPtr& other);
};
} // namespace imaging
} // namespace QELLIB
