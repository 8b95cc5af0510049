#pragma once
// A controller of model, view and controller: it holds the models that its views act upon. It
// keeps pointers only and never owns the models. A view learns its controller through
// qelIView::setController; neither side registers itself with the other.

#include "qelListIModel.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelIModel;

class QEL_API qelIController
{
public:
    qelIController() = default;
    qelIController(const qelIController&) = default;
    qelIController& operator=(const qelIController&) = default;
    virtual ~qelIController();

    // Registers model; the controller never owns it.
    virtual void addModel(qelIModel* model) = 0;
    // True when an entry equal to model was removed.
    virtual bool removeModel(qelIModel* model) = 0;
    // True when every model was removed.
    virtual bool removeModels() = 0;
    // A copy: changing it does not change the controller.
    virtual qelListIModel getModels() = 0;
};
} // namespace QELLIB
