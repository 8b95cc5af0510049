#pragma once
// The usual controller: keeps its models' pointers in registration order under a re-entrant lock,
// never owning them. A derived controller adds its own behaviour and may refine the removal.
//
// Copies share the lock: a copy (or an object assigned from another) takes up its source's lock,
// so that locking either excludes the other; the lock is freed with the last object holding it.
// The list itself is copied (both then name the same models). Assigning an object while another
// thread uses it is not supported, nor between its lock() and unlock().

#include "qelCriticalSection.h"
#include "qelIController.h"
#include "qelListIModel.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
class qelIModel;

class QEL_API qelAbstractController : public virtual qelIController
{
public:
    qelAbstractController();
    // The source's list is copied under its lock.
    qelAbstractController(const qelAbstractController& other);
    ~qelAbstractController() override;
    qelAbstractController& operator=(const qelAbstractController& other);

    // Appends, null and duplicates included: a model added twice is held twice.
    void addModel(qelIModel* model) override;
    // Removes the first entry equal to model.
    bool removeModel(qelIModel* model) override;
    // Removes the first entry through removeModel until none is left, so a derived class sees
    // every removal; stops with false at a call that returns false or leaves the list no shorter.
    bool removeModels() override;
    qelListIModel getModels() override;

    // Enter and leave the lock that guards the list (re-entrant).
    void lock();
    void unlock();

private:
    qelListIModel mModels;
    std::shared_ptr<qelCriticalSection> mLock; // shared with copies; never null
};
} // namespace QELLIB
