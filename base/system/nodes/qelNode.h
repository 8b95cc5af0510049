#pragma once
// A node of the library's general tree. Every node owns its children (in order), knows its parent
// and may limit how many direct children it accepts.
//
// Ownership: a node with a parent lives on the heap and is destroyed only through its parent
// (removeNode, removeNodes or the parent's destructor). Removal first takes the child out of the
// sequence and clears its parent link, then deletes it, so its destructor sees a consistent tree
// that no longer holds it. A subtree is destroyed in pre-order: each node's destructor runs while
// its own children are still attached, and the children follow in their order. Nested
// destructions run up to 128 levels deep; a subtree below that depth is destroyed just after the
// node above it is gone (still in pre-order), so that very deep chains need no deep stack: a
// destructor that deep must not use its former parent.
//
// The walks (recursive counts, searches and sorts) keep their stack on the heap, so any depth is
// fine. Refusals show as false, null or 0; nothing throws on its own. No lock: one thread at a time.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelNodeComparator;
class qelNodeFilter;

class QEL_API qelNode
{
public:
    // A root without children and without limit.
    qelNode();
    // Then parent->addNode(this); a null or refusing parent leaves the node a root.
    explicit qelNode(qelNode* parent);
    // setMaxChildren(maxChildren) first, then as qelNode(parent).
    qelNode(qelNode* parent, uint32 maxChildren);
    // A copy would share the children.
    qelNode(const qelNode&) = delete;
    qelNode& operator=(const qelNode&) = delete;
    // Destroys the whole subtree (removeNodes); leaves the node's own parent alone.
    virtual ~qelNode();

    // Appends node as the last child. False, and no change, when node is null, already has a
    // parent, is this node or one of its ancestors (a cycle), this node is full, or node already
    // lies in this subtree; the checks run in that order. Also false when memory runs out.
    bool addNode(qelNode* node);
    // Unlinks and destroys a direct child with its subtree; false for null or any other node.
    bool removeNode(const qelNode* node);
    // The child at the index; false when the index is not below the count. Call it with an
    // unsigned value: removeNode(0) is ambiguous with the pointer form.
    bool removeNode(uint32 index);
    // Destroys the children one by one, always the first, until there is none.
    void removeNodes();
    // Whether node is a direct child or, with recursive, any descendant; never this node itself.
    bool findNode(const qelNode* node, bool recursive);
    // Stores the nodes that filter matches in pre-order: this node, then (with recursive) its
    // descendants, children in order. Returns how many were stored, at most capacity; the walk
    // stops once the array is full, though this node is always asked. A null array counts as
    // capacity 0.
    uint32 findNodes(const qelNodeFilter& filter, qelNode** nodes, uint32 capacity, bool recursive);
    // Orders the children so that a goes before b exactly when compare(a, b) is -1; not stable.
    // Stays in bounds whatever the comparator answers. With recursive, every child's children
    // next, depth first in the new order.
    void sort(const qelNodeComparator& comparator, bool recursive);
    // The direct children or, with recursive, all descendants; never this node.
    uint32 getChildrenCount(bool recursive) const;
    uint32 getChildrenCount() const;
    // The direct child at the index; null when the index is not below the count.
    qelNode* getChildren(uint32 index);
    // The parent's other children; 0 for a root.
    uint32 getSiblingCount() const;
    // The parent's children without this node, at the index; null for a root or past the end.
    qelNode* getSibling(uint32 index);
    // Never below the current number of children; MAX_UINT32 means no limit (the default).
    void setMaxChildren(uint32 maximum);
    uint32 getMaxChildren() const;
    // The parent link alone: no child sequence changes. The tree's invariants then rest with the
    // caller.
    void setParentNode(qelNode* parent);
    qelNode* getParentNode();

    // "qelNode@" and the low 32 bits of this node's address in decimal.
    virtual qelString toString() const;

private:
    class Impl;
    Impl* mImpl; // owned, never null
};
} // namespace QELLIB
