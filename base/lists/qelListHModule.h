#pragma once
// A list of module handles (HINSTANCE), a pointer list in all but its name. It holds the pointers
// only: adding, removing, copying and destroying never touch the modules, which their owner loads
// and frees. Equality is identity of address; sort() orders by address. A class of its own, as
// every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListHModule;
extern template class qelListT<qelListHModule, HINSTANCE>;

class QEL_API qelListHModule : public qelListT<qelListHModule, HINSTANCE>
{
public:
    qelListHModule();
    qelListHModule(const qelListHModule& other);
    ~qelListHModule() override = default;
    qelListHModule& operator=(const qelListHModule& other);
};
} // namespace QELLIB
