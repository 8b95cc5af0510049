// 10,000 sub-tasks made with qelTask::createSubTask and freed with removeSubTasks, against the same
// count of default tasks made with new into a std::vector of std::unique_ptr (not reserved, as a
// plain caller writes it) and freed with clear(). Both make and delete the same qelTask objects;
// the difference is the slots, their lock and their bookkeeping.

#include "qelTask.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr int kSubTasks = 10000;

void Task_CreateSubTasksRemoveSubTasks(benchmark::State& state)
{
    qelTask task;
    for (auto _ : state)
    {
        for (int i = 0; i < kSubTasks; ++i)
        {
            benchmark::DoNotOptimize(task.createSubTask());
        }
        task.removeSubTasks();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSubTasks);
}
BENCHMARK(Task_CreateSubTasksRemoveSubTasks);

void Task_NewIntoVectorClear(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A new vector each time, as removeSubTasks frees the slots each time.
        std::vector<std::unique_ptr<qelTask>> tasks;
        for (int i = 0; i < kSubTasks; ++i)
        {
            tasks.push_back(std::unique_ptr<qelTask>(new qelTask));
        }
        benchmark::DoNotOptimize(tasks.data());
        tasks.clear();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSubTasks);
}
BENCHMARK(Task_NewIntoVectorClear);
} // namespace

QEL_BENCH_TARGET("10,000 createSubTask then removeSubTasks", "Task_CreateSubTasksRemoveSubTasks",
                 "Task_NewIntoVectorClear", 1.3);
