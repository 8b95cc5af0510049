// A model notifying its views and an observable its observers, 1,000 partners each, against the
// same loop of virtual calls over a std::vector under a std::recursive_mutex. Both sides call the
// same partner objects: ratio = notification time / loop time.

#include "qelAbstractModel.h"
#include "qelAbstractObservable.h"
#include "qelAbstractView.h"
#include "qelIObserver.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <mutex>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr std::size_t kPartners = 1000;

// Partners of two kinds, alternating in the list: with a single kind in sight the compiler would
// turn the reference's virtual calls into inlined direct ones, which the library's loop, compiled
// apart from its partners, cannot do. Every other view defers.
class UpdatingView : public qelAbstractView
{
public:
    sint32 isUpdateDeferred() override { return 0; }
    void updateView() override { ++mUpdates; }

    std::size_t mUpdates = 0;
};

class DeferringView : public qelAbstractView
{
public:
    sint32 isUpdateDeferred() override { return 1; }
    void updateView() override { ++mUpdates; }

    std::size_t mUpdates = 0;
};

class CountingObserver : public qelIObserver
{
public:
    void onNotify(qelIObservable*) override { ++mCalls; }

    std::size_t mCalls = 0;
};

class RememberingObserver : public qelIObserver
{
public:
    void onNotify(qelIObservable* observable) override { mLast = observable; }

    qelIObservable* mLast = nullptr;
};

// The partners, kept alive by the caller, and their pointers in list order.
template <class A, class B, class I>
struct Partners
{
    std::vector<A> first = std::vector<A>(kPartners / 2);
    std::vector<B> second = std::vector<B>(kPartners / 2);
    std::vector<I*> list;

    Partners()
    {
        for (std::size_t i = 0; i < kPartners / 2; ++i)
        {
            list.push_back(&first[i]);
            list.push_back(&second[i]);
        }
    }
};

using Views = Partners<UpdatingView, DeferringView, qelIView>;
using Observers = Partners<CountingObserver, RememberingObserver, qelIObserver>;

void Model_NotifyViews1000(benchmark::State& state)
{
    Views views;
    qelAbstractModel model;
    for (qelIView* view : views.list)
    {
        model.addView(view);
    }
    for (auto _ : state)
    {
        model.notifyViews();
    }
    benchmark::DoNotOptimize(views.first[0].mUpdates);
}
BENCHMARK(Model_NotifyViews1000);

void StdVector_NotifyViews1000(benchmark::State& state)
{
    Views views;
    const std::vector<qelIView*> list = views.list;
    std::recursive_mutex lock;
    for (auto _ : state)
    {
        std::lock_guard<std::recursive_mutex> hold(lock);
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            qelIView* const view = list[i];
            if (view->isUpdateDeferred() != 0)
            {
                view->setViewDirty(true);
            }
            else
            {
                view->updateView();
            }
        }
    }
    benchmark::DoNotOptimize(views.first[0].mUpdates);
}
BENCHMARK(StdVector_NotifyViews1000);
QEL_BENCH_TARGET("notifyViews, 1,000 views", "Model_NotifyViews1000", "StdVector_NotifyViews1000", 1.3);

void Observable_NotifyObservers1000(benchmark::State& state)
{
    Observers observers;
    qelAbstractObservable observable;
    for (qelIObserver* observer : observers.list)
    {
        observable.addObserver(observer);
    }
    for (auto _ : state)
    {
        observable.notifyObservers();
    }
    benchmark::DoNotOptimize(observers.first[0].mCalls);
}
BENCHMARK(Observable_NotifyObservers1000);

void StdVector_NotifyObservers1000(benchmark::State& state)
{
    Observers observers;
    qelAbstractObservable observable; // only what the observers are passed
    qelIObservable* const self = &observable;
    const std::vector<qelIObserver*> list = observers.list;
    std::recursive_mutex lock;
    for (auto _ : state)
    {
        std::lock_guard<std::recursive_mutex> hold(lock);
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            list[i]->onNotify(self);
        }
    }
    benchmark::DoNotOptimize(observers.first[0].mCalls);
}
BENCHMARK(StdVector_NotifyObservers1000);
QEL_BENCH_TARGET("notifyObservers, 1,000 observers", "Observable_NotifyObservers1000", "StdVector_NotifyObservers1000",
                 1.3);
} // namespace
