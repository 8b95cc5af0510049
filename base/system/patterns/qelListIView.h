#pragma once
// A list of pointers to views, as a model keeps and copies out. It holds the pointers
// only: adding, removing, copying and destroying never touch the views, which their owner keeps
// and frees. Equality is identity of address; sort() orders by address. A class of its own, as
// every list is (qelListT.h says why).

#include "qelIView.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListIView;
extern template class qelListT<qelListIView, qelIView*>;

class QEL_API qelListIView : public qelListT<qelListIView, qelIView*>
{
public:
    qelListIView();
    qelListIView(const qelListIView& other);
    ~qelListIView() override;
    qelListIView& operator=(const qelListIView& other);
};
} // namespace QELLIB
