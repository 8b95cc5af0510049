// A warm heap for benchmarks that take large buffers in every iteration.
//
// Where such a buffer comes from decides the figure more than the work does: fresh pages cost a
// fault each on their first touch, which on a loaded virtual machine can take several times the
// whole operation, while a heap that already holds a free region that large (as it may after
// whatever ran before) hands back pages that are in place. So the result would swing with the
// order of the run. So each benchmark that takes such buffers calls warmHeap before its loop, with
// room for the most it holds at once, and every side of a comparison takes its memory from pages
// the process has.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

namespace qelbench
{
// Leaves the heap holding a free region of at least `bytes` whose pages are in place, kept from
// being given back to the system. False, with the benchmark skipped, when it cannot.
bool warmHeap(benchmark::State& state, size_t bytes);
} // namespace qelbench
