#pragma once
// A list of pointers to INI parameters (config::INIPARAM*), as a section keeps them in file order.
// A class of its own, as every list is (qelListT.h describes the design); its operations, and what
// they tell the handler's index of the names, are those of every list of INI records
// (qelListIniRecordPtrT.h).

#include "qelListIniRecordPtrT.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace config
{
struct QEL_API INIPARAM; // exported, or the list's instantiations are hidden with it
class QEL_API qelListIniParamPtr;
} // namespace config
extern template class qelListT<config::qelListIniParamPtr, config::INIPARAM*>;

namespace config
{
extern template class qelListIniRecordPtrT<qelListIniParamPtr, INIPARAM>;

class QEL_API qelListIniParamPtr : public qelListIniRecordPtrT<qelListIniParamPtr, INIPARAM>
{
public:
    qelListIniParamPtr();
    qelListIniParamPtr(const qelListIniParamPtr& other); // both lists count as handed out
    ~qelListIniParamPtr() override;
    qelListIniParamPtr& operator=(const qelListIniParamPtr& other); // both lists count as handed out
};
} // namespace config
} // namespace QELLIB
