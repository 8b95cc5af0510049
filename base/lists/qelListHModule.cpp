/*
 * Compiles the module-handle list's template code and out-of-line members in this unit.
 */
#include "qelListHModule.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListHModule, HINSTANCE>;

qelListHModule::qelListHModule()
{
}

qelListHModule::qelListHModule(const qelListHModule& other) : qelListT(other)
{
}

qelListHModule& qelListHModule::operator=(const qelListHModule& other)
{
    // Only the base assignment runs; this class has no fields.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
