#pragma once
// A list of tasks, held by value. Equality and find use qelTask's == (progress, state and
// description), sort() its < (progress alone; NaN progress values only cost the order, never an
// element). A class of its own, as every list is (qelListT.h describes the design).
//
// The list copies and assigns its tasks, which carries progress, state and description only: a
// task added to the list has no sub-tasks, and sub-tasks later created on an element do not follow
// it when elements change place (inserting, erasing, sorting, growth of the storage).

#include "qelListT.h"
#include "qelTask.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListTask;
extern template class qelListT<qelListTask, qelTask>;

class QEL_API qelListTask : public qelListT<qelListTask, qelTask>
{
public:
    qelListTask();
    qelListTask(const qelListTask& other);
    ~qelListTask() override;
    qelListTask& operator=(const qelListTask& other);
};
} // namespace QELLIB
