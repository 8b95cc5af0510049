#pragma once
// A list of pointers to INI parameters (config::INIPARAM*), as a section keeps them in file order.
// It holds the pointers only: adding, removing, copying and destroying never touch the records,
// which the tree owns and qelIniFileHandler::freeMem frees. Equality is identity of address;
// sort() orders by address. A class of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace config
{
struct QEL_API INIPARAM; // exported, or the list's instantiation is hidden with it
class QEL_API qelListIniParamPtr;
} // namespace config
extern template class qelListT<config::qelListIniParamPtr, config::INIPARAM*>;

namespace config
{
class QEL_API qelListIniParamPtr : public qelListT<qelListIniParamPtr, INIPARAM*>
{
public:
    qelListIniParamPtr();
    qelListIniParamPtr(const qelListIniParamPtr& other);
    ~qelListIniParamPtr() override = default;
    qelListIniParamPtr& operator=(const qelListIniParamPtr& other);
};
} // namespace config
} // namespace QELLIB
