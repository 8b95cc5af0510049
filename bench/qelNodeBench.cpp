// The node tree against plain standard containers holding the same kind of nodes: sorting 100,000
// text-node children with the text comparator (std::sort of a vector of the same nodes), and a
// text-filter search over a tree of 100,101 nodes, the root with 100 children of 1,000 children
// each (a recursive walk of nodes that hold their children as std::vector<std::unique_ptr>).
// Each pair shares its name up to the '_': ratio = qelNode time / reference time.

#include "qelNode.h"
#include "qelNodeComparator.h"
#include "qelNodeDefaultComparator.h"
#include "qelNodeFilter.h"
#include "qelNodeTextComparator.h"
#include "qelNodeTextFilter.h"
#include "qelTextNode.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr uint32 kSortCount = 100000;
constexpr uint32 kBranches = 100;
constexpr uint32 kLeavesPerBranch = 1000;
constexpr uint32 kTreeSize = 1 + kBranches + kBranches * kLeavesPerBranch;

// Hides the object's class from the optimizer, so neither side can devirtualize its calls.
template <class Base, class Derived>
const Base& opaque(const Derived& object)
{
    const Base* pointer = &object;
    benchmark::DoNotOptimize(pointer);
    return *pointer;
}

// 100,000 text-node children with random eight-letter texts. The starting order of every sort is
// the order of the nodes' addresses: the library's side gets back to it with the default
// comparator, the reference copies it, both outside the timed part.
struct SortSet
{
    qelNode root;
    std::vector<qelNode*> start;

    SortSet()
    {
        std::mt19937 engine(20261215);
        std::uniform_int_distribution<int> letter('a', 'z');
        for (uint32 i = 0; i < kSortCount; ++i)
        {
            char text[9] = {};
            for (int k = 0; k < 8; ++k)
            {
                text[k] = static_cast<char>(letter(engine));
            }
            start.push_back(new qelTextNode(&root, text));
        }
        std::sort(start.begin(), start.end(), std::less<qelNode*>());
    }
};

SortSet& sortSet()
{
    static SortSet set;
    return set;
}

void SortTextChildren_qelNode(benchmark::State& state)
{
    SortSet& set = sortSet();
    const qelNodeDefaultComparator byAddress;
    const qelNodeTextComparator byTextObject;
    const qelNodeComparator& byText = opaque<qelNodeComparator>(byTextObject);
    for (auto _ : state)
    {
        state.PauseTiming();
        set.root.sort(byAddress, false);
        state.ResumeTiming();
        set.root.sort(byText, false);
        benchmark::DoNotOptimize(set.root.getChildren(0));
    }
}

void SortTextChildren_stdSort(benchmark::State& state)
{
    SortSet& set = sortSet();
    const qelNodeTextComparator byTextObject;
    const qelNodeComparator& byText = opaque<qelNodeComparator>(byTextObject);
    std::vector<qelNode*> nodes;
    for (auto _ : state)
    {
        state.PauseTiming();
        nodes = set.start;
        state.ResumeTiming();
        std::sort(nodes.begin(), nodes.end(), [&byText](qelNode* a, qelNode* b) { return byText.compare(a, b) == -1; });
        benchmark::DoNotOptimize(nodes.data());
    }
}

// The texts of the search tree: one node in a hundred carries the one sought.
std::string searchText(uint32 index)
{
    return "item" + std::to_string(index % 100);
}

const char* const kSought = "item7";

qelNode& searchTree()
{
    static qelTextNode* root = [] {
        qelTextNode* top = new qelTextNode(nullptr, "root");
        uint32 index = 0;
        for (uint32 b = 0; b < kBranches; ++b)
        {
            qelTextNode* branch = new qelTextNode(top, searchText(index++).c_str());
            for (uint32 l = 0; l < kLeavesPerBranch; ++l)
            {
                new qelTextNode(branch, searchText(index++).c_str());
            }
        }
        return top;
    }();
    return *root;
}

// The reference's tree: the same kind of nodes, each holding its children itself.
struct PlainNode
{
    explicit PlainNode(const char* text) : node(nullptr, text) {}
    qelTextNode node;
    std::vector<std::unique_ptr<PlainNode>> children;
};

PlainNode& plainTree()
{
    static PlainNode* root = [] {
        PlainNode* top = new PlainNode("root");
        uint32 index = 0;
        for (uint32 b = 0; b < kBranches; ++b)
        {
            top->children.push_back(std::make_unique<PlainNode>(searchText(index++).c_str()));
            PlainNode& branch = *top->children.back();
            for (uint32 l = 0; l < kLeavesPerBranch; ++l)
            {
                branch.children.push_back(std::make_unique<PlainNode>(searchText(index++).c_str()));
            }
        }
        return top;
    }();
    return *root;
}

void findPlain(PlainNode& node, const qelNodeFilter& filter, qelNode** out, uint32 capacity, uint32& count)
{
    if (filter.matches(&node.node) && count < capacity)
    {
        out[count++] = &node.node;
    }
    for (const std::unique_ptr<PlainNode>& child : node.children)
    {
        if (count >= capacity)
        {
            break;
        }
        findPlain(*child, filter, out, capacity, count);
    }
}

void FindNodesText_qelNode(benchmark::State& state)
{
    qelNode& root = searchTree();
    const qelNodeTextFilter filterObject(kSought);
    const qelNodeFilter& filter = opaque<qelNodeFilter>(filterObject);
    std::vector<qelNode*> out(kTreeSize);
    uint32 found = 0;
    for (auto _ : state)
    {
        found = root.findNodes(filter, out.data(), kTreeSize, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = found;
}

void FindNodesText_plainWalk(benchmark::State& state)
{
    PlainNode& root = plainTree();
    const qelNodeTextFilter filterObject(kSought);
    const qelNodeFilter& filter = opaque<qelNodeFilter>(filterObject);
    std::vector<qelNode*> out(kTreeSize);
    uint32 found = 0;
    for (auto _ : state)
    {
        found = 0;
        findPlain(root, filter, out.data(), kTreeSize, found);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = found;
}
} // namespace

BENCHMARK(SortTextChildren_qelNode)->Unit(benchmark::kMillisecond);
BENCHMARK(SortTextChildren_stdSort)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNodesText_qelNode)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNodesText_plainWalk)->Unit(benchmark::kMillisecond);

QEL_BENCH_TARGET("sort of 100,000 text-node children by text", "SortTextChildren_qelNode", "SortTextChildren_stdSort",
                 1.3);
QEL_BENCH_TARGET("findNodes with a text filter, 100,101 nodes in 3 levels", "FindNodesText_qelNode",
                 "FindNodesText_plainWalk", 1.3);
