#include "qelNode.h"

#include "qelGlobal.h"
#include "qelNodeComparator.h"
#include "qelNodeFilter.h"
#include "qelStringConverter.h"

#include "internal/qelSafeSort.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace QELLIB
{
namespace
{
// Destructions nested deeper than this on one thread hand their subtrees to the nearest
// shallower destruction, which finishes them one by one.
constexpr uint32 NESTED_DESTRUCTIONS = 128;

// The children in order: the slots from mHead on. Taking out the first child only advances mHead,
// so removeNodes stays linear however many children there are.
class ChildSequence
{
public:
    std::size_t size() const { return mSlots.size() - mHead; }
    bool empty() const { return mHead == mSlots.size(); }
    qelNode* operator[](std::size_t index) const { return mSlots[mHead + index]; }
    qelNode** begin() { return mSlots.data() + mHead; }
    qelNode** end() { return mSlots.data() + mSlots.size(); }
    void append(qelNode* node) { mSlots.push_back(node); }

    // The position of node, or size() when it is not a child.
    std::size_t indexOf(const qelNode* node) const
    {
        const std::size_t count = size();
        for (std::size_t i = 0; i < count; ++i)
        {
            if (mSlots[mHead + i] == node)
            {
                return i;
            }
        }
        return count;
    }

    // Shifts the shorter side; the dead front is dropped once it is as long as the rest.
    void eraseAt(std::size_t index)
    {
        if (index < size() / 2)
        {
            std::move_backward(begin(), begin() + index, begin() + index + 1);
            ++mHead;
        }
        else
        {
            mSlots.erase(mSlots.begin() + static_cast<std::ptrdiff_t>(mHead + index));
        }
        if (mHead == mSlots.size())
        {
            mSlots.clear();
            mHead = 0;
        }
        else if (mHead >= 16 && mHead >= mSlots.size() - mHead)
        {
            mSlots.erase(mSlots.begin(), mSlots.begin() + static_cast<std::ptrdiff_t>(mHead));
            mHead = 0;
        }
    }

private:
    std::vector<qelNode*> mSlots;
    std::size_t mHead = 0;
};

thread_local uint32 tDestructionDepth = 0;
thread_local qelNode* tPending = nullptr; // detached nodes waiting for deletion, next first
} // namespace

class qelNode::Impl
{
public:
    uint32 maxChildren = MAX_UINT32;
    qelNode* parent = nullptr; // not owned
    ChildSequence children;    // owned
    // The node whose sequence holds this one. Kept apart from the parent link, which
    // setParentNode changes alone; null tells at once that the node lies in no subtree.
    qelNode* owner = nullptr;
    qelNode* nextPending = nullptr; // the waiting line of tPending

    static Impl& of(const qelNode* node) { return *node->mImpl; }

    static qelNode* detachAt(qelNode* parent, std::size_t index)
    {
        ChildSequence& children = of(parent).children;
        qelNode* child = children[index];
        children.eraseAt(index);
        Impl& impl = of(child);
        impl.parent = nullptr;
        impl.owner = nullptr;
        return child;
    }

    static void push(qelNode* node)
    {
        of(node).nextPending = tPending;
        tPending = node;
    }

    // Deletes a detached node. Below the nesting limit at once, finishing whatever deeper
    // destructions handed over meanwhile; at the limit the node waits for such a caller.
    static void destroy(qelNode* node)
    {
        if (tDestructionDepth >= NESTED_DESTRUCTIONS)
        {
            push(node);
            return;
        }
        ++tDestructionDepth;
        qelNode* const mark = tPending;
        delete node;
        while (tPending != mark)
        {
            qelNode* next = tPending;
            tPending = of(next).nextPending;
            of(next).nextPending = nullptr;
            delete next;
        }
        --tDestructionDepth;
    }

    // Calls visit(node) for each descendant of root in pre-order, children in their order as they
    // stand once their parent has been visited. The stack lives on the heap. Stops, returning
    // false, as soon as visit returns false.
    template <class Visit>
    static bool walk(const qelNode* root, Visit&& visit)
    {
        struct Frame
        {
            const ChildSequence* children;
            std::size_t next;
        };
        std::vector<Frame> stack;
        stack.reserve(32);
        stack.push_back({&of(root).children, 0});
        while (!stack.empty())
        {
            Frame& top = stack.back();
            if (top.next >= top.children->size())
            {
                stack.pop_back();
                continue;
            }
            qelNode* child = (*top.children)[top.next++];
            if (!visit(child))
            {
                return false;
            }
            const ChildSequence& below = of(child).children;
            if (!below.empty())
            {
                stack.push_back({&below, 0});
            }
        }
        return true;
    }

    static void sortChildren(qelNode* node, const qelNodeComparator& comparator)
    {
        ChildSequence& children = of(node).children;
        safesort::sort(children.begin(), children.end(),
                       [&comparator](const qelNode* a, const qelNode* b) { return comparator.compare(a, b) == -1; });
    }
};

qelNode::qelNode() : mImpl(new Impl())
{
}

qelNode::qelNode(qelNode* parent) : mImpl(new Impl())
{
    if (parent != nullptr)
    {
        parent->addNode(this);
    }
}

qelNode::qelNode(qelNode* parent, uint32 maxChildren) : mImpl(new Impl())
{
    setMaxChildren(maxChildren);
    if (parent != nullptr)
    {
        parent->addNode(this);
    }
}

qelNode::~qelNode()
{
    removeNodes();
    delete mImpl;
}

bool qelNode::addNode(qelNode* node)
{
    if (node == nullptr)
    {
        return false;
    }
    Impl& added = Impl::of(node);
    if (added.parent != nullptr)
    {
        return false;
    }
    if (node == this || node->findNode(this, true))
    {
        return false;
    }
    if (mImpl->children.size() >= mImpl->maxChildren)
    {
        return false;
    }
    if (added.owner != nullptr && findNode(node, true))
    {
        return false;
    }
    try
    {
        mImpl->children.append(node);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    added.parent = this;
    added.owner = this;
    return true;
}

bool qelNode::removeNode(const qelNode* node)
{
    if (node == nullptr)
    {
        return false;
    }
    const std::size_t index = mImpl->children.indexOf(node);
    if (index >= mImpl->children.size())
    {
        return false;
    }
    Impl::destroy(Impl::detachAt(this, index));
    return true;
}

bool qelNode::removeNode(uint32 index)
{
    if (index >= mImpl->children.size())
    {
        return false;
    }
    Impl::destroy(Impl::detachAt(this, index));
    return true;
}

void qelNode::removeNodes()
{
    ChildSequence& children = mImpl->children;
    if (tDestructionDepth >= NESTED_DESTRUCTIONS)
    {
        // Too deep to go on nesting: the caller below the limit destroys them, first child first.
        for (std::size_t i = children.size(); i-- > 0;)
        {
            Impl::push(Impl::detachAt(this, i));
        }
        return;
    }
    while (!children.empty())
    {
        Impl::destroy(Impl::detachAt(this, 0));
    }
}

bool qelNode::findNode(const qelNode* node, bool recursive)
{
    if (node == nullptr)
    {
        return false;
    }
    if (!recursive)
    {
        return mImpl->children.indexOf(node) < mImpl->children.size();
    }
    return !Impl::walk(this, [node](const qelNode* descendant) { return descendant != node; });
}

uint32 qelNode::findNodes(const qelNodeFilter& filter, qelNode** nodes, uint32 capacity, bool recursive)
{
    if (nodes == nullptr)
    {
        capacity = 0;
    }
    uint32 count = 0;
    if (filter.matches(this) && capacity >= 1)
    {
        nodes[count++] = this;
    }
    if (!recursive)
    {
        return count;
    }
    Impl::walk(this, [&](qelNode* descendant) {
        if (count >= capacity)
        {
            return false;
        }
        if (filter.matches(descendant))
        {
            nodes[count++] = descendant;
        }
        return true;
    });
    return count;
}

void qelNode::sort(const qelNodeComparator& comparator, bool recursive)
{
    Impl::sortChildren(this, comparator);
    if (recursive)
    {
        Impl::walk(this, [&comparator](qelNode* descendant) {
            Impl::sortChildren(descendant, comparator);
            return true;
        });
    }
}

uint32 qelNode::getChildrenCount(bool recursive) const
{
    if (!recursive)
    {
        return getChildrenCount();
    }
    uint32 count = 0;
    Impl::walk(this, [&count](const qelNode*) {
        ++count;
        return true;
    });
    return count;
}

uint32 qelNode::getChildrenCount() const
{
    return static_cast<uint32>(mImpl->children.size());
}

qelNode* qelNode::getChildren(uint32 index)
{
    return index < mImpl->children.size() ? mImpl->children[index] : nullptr;
}

uint32 qelNode::getSiblingCount() const
{
    const qelNode* parent = mImpl->parent;
    if (parent == nullptr)
    {
        return 0;
    }
    const ChildSequence& children = Impl::of(parent).children;
    // A parent link set alone may name a node whose sequence lacks this one.
    const bool listed = mImpl->owner == parent || children.indexOf(this) < children.size();
    return static_cast<uint32>(children.size() - (listed ? 1 : 0));
}

qelNode* qelNode::getSibling(uint32 index)
{
    if (mImpl->parent == nullptr)
    {
        return nullptr;
    }
    const ChildSequence& children = Impl::of(mImpl->parent).children;
    const std::size_t count = children.size();
    uint32 position = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        qelNode* sibling = children[i];
        if (sibling == this)
        {
            continue;
        }
        if (position == index)
        {
            return sibling;
        }
        ++position;
    }
    return nullptr;
}

void qelNode::setMaxChildren(uint32 maximum)
{
    mImpl->maxChildren = std::max(maximum, getChildrenCount());
}

uint32 qelNode::getMaxChildren() const
{
    return mImpl->maxChildren;
}

void qelNode::setParentNode(qelNode* parent)
{
    mImpl->parent = parent;
}

qelNode* qelNode::getParentNode()
{
    return mImpl->parent;
}

qelString qelNode::toString() const
{
    qelString text("qelNode@");
    text.append(qelStringConverter::toString(qelGlobal().qelPtrToULong(this)));
    return text;
}
} // namespace QELLIB
