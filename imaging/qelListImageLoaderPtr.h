#pragma once
// A list of pointers to image loaders, as qelImageManager keeps and copies out. It never owns the
// loaders: adding, removing, copying and destroying leave them alone. Equality and sort() compare the
// pointers. A class of its own, as every list is (see qelListT.h).

#include "qelImageLoader.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace imaging
{
class QEL_API qelListImageLoaderPtr;
}
extern template class qelListT<imaging::qelListImageLoaderPtr, imaging::qelImageLoader*>;

namespace imaging
{
class QEL_API qelListImageLoaderPtr : public qelListT<qelListImageLoaderPtr, qelImageLoader*>
{
public:
    qelListImageLoaderPtr();
    qelListImageLoaderPtr(const qelListImageLoaderPtr& other);
    ~qelListImageLoaderPtr() override = default;
    qelListImageLoaderPtr& operator=(const qelListImageLoaderPtr& other);
};
} // namespace imaging
} // namespace QELLIB
