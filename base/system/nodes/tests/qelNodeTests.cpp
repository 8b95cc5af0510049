// Node trees: building and the checks of addNode, removal and destruction order, counts, searches
// by identity and by filter, siblings, sorting with any comparator, the filters and comparators
// themselves, and chains far deeper than any call stack.

#include "qelGlobal.h"
#include "qelNode.h"
#include "qelNodeComparator.h"
#include "qelNodeDefaultComparator.h"
#include "qelNodeFilter.h"
#include "qelNodeTextComparator.h"
#include "qelNodeTextFilter.h"
#include "qelStringConverter.h"
#include "qelTestVirtualSlot.h"
#include "qelTextNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace QELLIB;

namespace
{
// Compile-time checks of the class shapes the tests below rely on: nodes are polymorphic and
// cannot be copied, the two interfaces cannot be destroyed through their own type, and the
// concrete filters and comparators are copyable values.
static_assert(std::has_virtual_destructor<qelNode>::value, "children are deleted through qelNode");
static_assert(std::is_base_of<qelNode, qelTextNode>::value, "a text node is a node");
static_assert(!std::is_copy_constructible<qelNode>::value && !std::is_copy_assignable<qelNode>::value,
              "a copy would share the children");
static_assert(!std::is_copy_constructible<qelTextNode>::value && !std::is_copy_assignable<qelTextNode>::value,
              "a copy would share the children");
// is_destructible is false when the destructor is not accessible, so code holding only a
// qelNodeFilter or qelNodeComparator cannot delete the object through that type.
static_assert(std::is_abstract<qelNodeFilter>::value && !std::is_destructible<qelNodeFilter>::value,
              "no delete through the interface");
static_assert(std::is_abstract<qelNodeComparator>::value && !std::is_destructible<qelNodeComparator>::value,
              "no delete through the interface");
static_assert(std::is_copy_constructible<qelNodeTextFilter>::value && std::is_copy_assignable<qelNodeTextFilter>::value,
              "filters are values");
static_assert(std::is_copy_assignable<qelNodeDefaultComparator>::value &&
                  std::is_copy_assignable<qelNodeTextComparator>::value,
              "comparators are values");
static_assert(std::has_virtual_destructor<qelNodeTextFilter>::value &&
                  std::has_virtual_destructor<qelNodeDefaultComparator>::value &&
                  std::has_virtual_destructor<qelNodeTextComparator>::value,
              "their own virtual operation is the destructor");

// A text node class the library does not know: filters and comparators must still see a text node.
class AppTextNode : public qelTextNode
{
public:
    // Passes straight to qelTextNode and adds nothing, so any difference in the tests' results can
    // come only from its run-time type.
    AppTextNode(qelNode* parent, const char* text) : qelTextNode(parent, text) {}
};

// Records its text into a shared log when destroyed, and what it saw of the tree at that moment.
class LoggingNode : public qelTextNode
{
public:
    // mFormerParent keeps the constructor's parent because the tests expect the parent link to be
    // cleared before this destructor runs, so getParentNode could no longer reach it.
    LoggingNode(qelNode* parent, const char* text, std::vector<std::string>& log)
        : qelTextNode(parent, text), mLog(log), mFormerParent(parent)
    {
    }
    // Runs before the qelTextNode and qelNode destructors; each step beyond logging is switched on
    // through the public fields below, which a test sets before the node dies.
    ~LoggingNode() override
    {
        // The log's order is the destruction order the tests compare against.
        mLog.push_back(getText());
        // The tests expect null here; the non-null initial value of the field lets them tell a
        // cleared link from a value never recorded.
        parentLinkAtDeath = getParentNode();
        if (mFormerParent != nullptr && watchParent)
        {
            // Asked of the former parent, since the parent link is already cleared at this point.
            parentCountAtDeath = mFormerParent->getChildrenCount();
            stillListed = mFormerParent->findNode(this, false);
            // Removing a sibling from inside a destructor checks that the parent's sequence can
            // still be changed while the parent is itself removing or destroying children.
            if (siblingToRemove != nullptr)
            {
                *siblingRemoved = mFormerParent->removeNode(siblingToRemove);
            }
        }
        // Independent of watchParent: removes index 0 of this node's own children, which the deep
        // test uses where the former parent is already gone.
        if (firstChildRemoved != nullptr)
        {
            *firstChildRemoved = removeNode(0u);
        }
        // The node is gone right after this, so report is how a test copies the recorded values
        // into its own vectors.
        if (report)
        {
            report(*this);
        }
    }

    // Off by default because, when a whole tree is destroyed, the former parent may already be
    // gone when this runs; only tests that know the parent is alive turn it on.
    bool watchParent = false;
    const qelNode* siblingToRemove = nullptr;
    bool* siblingRemoved = nullptr;
    bool* firstChildRemoved = nullptr;
    // A non-null value no node has, so a test can see that the destructor replaced it with the
    // real link.
    qelNode* parentLinkAtDeath = reinterpret_cast<qelNode*>(1);
    // No count these tests produce, so it shows the count was never taken.
    uint32 parentCountAtDeath = MAX_UINT32;
    // Starts true so that a destructor that never checked cannot pass an expectation of false.
    bool stillListed = true;
    std::function<void(LoggingNode&)> report;

private:
    // A reference to the test's vector, which must outlive every LoggingNode; each test declares
    // its log before the tree.
    std::vector<std::string>& mLog;
    qelNode* mFormerParent;
};

// Keeps every node and counts the questions.
class AcceptAll : public qelNodeFilter
{
public:
    // Records every node it is asked about, in call order, so a test sees which nodes findNodes
    // visited and in what order, including visits that stored nothing.
    bool matches(const qelNode* node) const override
    {
        asked.push_back(node);
        return true;
    }
    // Mutable because matches is const.
    mutable std::vector<const qelNode*> asked;
};

// Answers whatever function it holds, and counts the calls.
class FunctionComparator : public qelNodeComparator
{
public:
    // The function is moved in, so a lambda's captures live as long as the comparator.
    explicit FunctionComparator(std::function<int(const qelNode*, const qelNode*)> answer) : mAnswer(std::move(answer))
    {
    }
    int compare(const qelNode* a, const qelNode* b) const override
    {
        // Mutable counter, because compare is const; the deep test reads it to prove no comparison
        // happened.
        ++calls;
        return mAnswer(a, b);
    }
    mutable uint64_t calls = 0;

private:
    std::function<int(const qelNode*, const qelNode*)> mAnswer;
};

std::string textOf(const qelNode* node)
{
    // dynamic_cast of a null pointer yields null, so null and non-text nodes both give "*".
    const qelTextNode* text = dynamic_cast<const qelTextNode*>(node);
    return text == nullptr ? std::string("*") : std::string(text->getText());
}

// "text(child,child)" for a small tree; plain nodes show as *.
std::string shape(qelNode* node)
{
    // Recursive, so meant only for small trees; the SampleTree gives "root(A(A1,A2),B)".
    std::string out = textOf(node);
    if (node->getChildrenCount() == 0)
    {
        return out;
    }
    out += '(';
    for (uint32 i = 0; i < node->getChildrenCount(); ++i)
    {
        out += (i == 0 ? "" : ",") + shape(node->getChildren(i));
    }
    return out + ')';
}

std::string childTexts(qelNode& node)
{
    // Only the direct children, comma-separated, for checking an order after a sort that does not
    // recurse.
    std::string out;
    for (uint32 i = 0; i < node.getChildrenCount(); ++i)
    {
        out += (i == 0 ? "" : ",") + textOf(node.getChildren(i));
    }
    return out;
}

// The tree of the design's examples: root with A and B, A with A1 and A2.
struct SampleTree
{
    // Members initialise in declaration order, so root exists before A and B attach and A before
    // A1 and A2; the heap nodes belong to root's tree and are freed when the struct is destroyed.
    qelTextNode root{nullptr, "root"};
    qelTextNode* a = new qelTextNode(&root, "A");
    qelTextNode* b = new qelTextNode(&root, "B");
    qelTextNode* a1 = new qelTextNode(a, "A1");
    qelTextNode* a2 = new qelTextNode(a, "A2");
};

std::string addressText(const void* pointer)
{
    // Formats the address as toString does for its part after the "@", so a test can build the
    // expected text.
    return qelStringConverter::toString(qelGlobal().qelPtrToULong(pointer)).c_str();
}

// --- Construction -----------------------------------------------------------------------------

TEST(qelNode, ANewNodeIsAnUnlimitedRoot)
{
    // A new node has no parent and no children, a limit of MAX_UINT32, and out-of-range indexes
    // give null.
    qelNode node;
    EXPECT_EQ(nullptr, node.getParentNode());
    EXPECT_EQ(0u, node.getChildrenCount());
    EXPECT_EQ(0u, node.getChildrenCount(true));
    EXPECT_EQ(MAX_UINT32, node.getMaxChildren());
    EXPECT_EQ(0u, node.getSiblingCount());
    EXPECT_EQ(nullptr, node.getSibling(0));
    EXPECT_EQ(nullptr, node.getChildren(0));
}

TEST(qelNode, ConstructorsAttachToTheirParentAndSetTheLimitFirst)
{
    qelNode root;
    qelNode* plain = new qelNode(&root);
    qelNode* limited = new qelNode(&root, 0);
    qelTextNode* text = new qelTextNode(&root);
    qelTextNode* named = new qelTextNode(&root, "named");
    qelTextNode* namedLimited = new qelTextNode(&root, "limited", 7);
    qelTextNode* nullText = new qelTextNode(&root, nullptr);
    // The children appear in creation order, so each constructor appends to its parent's sequence.
    const qelNode* expected[] = {plain, limited, text, named, namedLimited, nullText};
    ASSERT_EQ(6u, root.getChildrenCount());
    for (uint32 i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], root.getChildren(i));
        EXPECT_EQ(&root, root.getChildren(i)->getParentNode());
    }
    // A limit of 0 still let the node itself be attached: the limit governs only its own children.
    EXPECT_EQ(0u, limited->getMaxChildren());
    EXPECT_EQ(7u, namedLimited->getMaxChildren());
    EXPECT_EQ(MAX_UINT32, named->getMaxChildren());
    EXPECT_STREQ("", text->getText());
    EXPECT_STREQ("named", named->getText());
    EXPECT_STREQ("limited", namedLimited->getText());
    // A null text is stored as the empty text.
    EXPECT_STREQ("", nullText->getText());

    // A stack node with a null parent is a root that no tree owns, so scope end frees it.
    qelTextNode alone(nullptr, "alone", 3);
    EXPECT_EQ(nullptr, alone.getParentNode());
    EXPECT_EQ(3u, alone.getMaxChildren());
    alone.setText("changed");
    EXPECT_STREQ("changed", alone.getText());
    alone.setText(nullptr);
    EXPECT_STREQ("", alone.getText());
}

TEST(qelNode, AFullParentLeavesTheNewNodeARoot)
{
    // This parent takes one child only.
    qelNode parent(nullptr, 1);
    qelNode* first = new qelNode(&parent);
    EXPECT_EQ(&parent, first->getParentNode());
    // The refused node belongs to no tree, so the unique_ptr frees it; first is freed with parent.
    std::unique_ptr<qelNode> refused(new qelNode(&parent));
    EXPECT_EQ(nullptr, refused->getParentNode());
    // Text and limit are still set although attaching failed.
    std::unique_ptr<qelTextNode> refusedText(new qelTextNode(&parent, "x", 2));
    EXPECT_EQ(nullptr, refusedText->getParentNode());
    EXPECT_STREQ("x", refusedText->getText());
    EXPECT_EQ(1u, parent.getChildrenCount());
}

// --- Limits and addNode ----------------------------------------------------------------------

TEST(qelNode, TheLimitRefusesOnlyWhileFull)
{
    qelNode root(nullptr, 2);
    EXPECT_TRUE(root.addNode(new qelNode()));
    EXPECT_TRUE(root.addNode(new qelNode()));
    std::unique_ptr<qelNode> third(new qelNode());
    EXPECT_FALSE(root.addNode(third.get()));
    EXPECT_EQ(nullptr, third->getParentNode());
    EXPECT_TRUE(root.removeNode(0u));
    // Ownership passes to root only once addNode succeeds; before that the unique_ptr still held
    // it.
    EXPECT_TRUE(root.addNode(third.release()));
    EXPECT_EQ(2u, root.getChildrenCount());
}

TEST(qelNode, TheLimitNeverFallsBelowTheChildren)
{
    qelNode root;
    for (int i = 0; i < 3; ++i)
    {
        new qelNode(&root);
    }
    const struct
    {
        uint32 requested;
        uint32 kept;
    } cases[] = {{1, 3}, {0, 3}, {3, 3}, {4, 4}, {MAX_UINT32, MAX_UINT32}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        root.setMaxChildren(c.requested);
        EXPECT_EQ(c.kept, root.getMaxChildren());
    }

    qelNode closed;
    // On an empty node a limit of 0 is accepted and then refuses every child.
    closed.setMaxChildren(0);
    EXPECT_EQ(0u, closed.getMaxChildren());
    qelNode orphan;
    EXPECT_FALSE(closed.addNode(&orphan));
    EXPECT_EQ(nullptr, orphan.getParentNode());
}

TEST(qelNode, AddNodeRefusesWithoutChangingEitherTree)
{
    SampleTree tree;
    qelTextNode other(nullptr, "other");
    qelTextNode* otherChild = new qelTextNode(&other, "oc");
    qelTextNode full(nullptr, "full", 0);
    qelTextNode spare(nullptr, "spare");
    // Shapes are captured once and compared after every case, so a refused add that changed
    // anything would show.
    const std::string sampleShape = shape(&tree.root);
    const std::string otherShape = shape(&other);

    const struct
    {
        const char* name;
        qelNode* target;
        qelNode* added;
    } cases[] = {
        {"null", &tree.root, nullptr},
        {"self", &tree.root, &tree.root},
        {"leaf to itself", tree.a1, tree.a1},
        {"root to its grandchild", tree.a1, &tree.root},
        {"root to its child", tree.a, &tree.root},
        {"child to its own parent again", &tree.root, tree.a},
        {"grandchild to its grandparent", &tree.root, tree.a1},
        {"child of another tree", &tree.root, otherChild},
        {"parent to its own child", tree.a1, tree.a},
        {"anything to a full node", &full, &spare},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.target->addNode(c.added));
        EXPECT_EQ(sampleShape, shape(&tree.root));
        EXPECT_EQ(otherShape, shape(&other));
        EXPECT_EQ(nullptr, tree.root.getParentNode());
        EXPECT_EQ(tree.a, tree.a1->getParentNode());
        EXPECT_EQ(&other, otherChild->getParentNode());
        EXPECT_EQ(nullptr, spare.getParentNode());
    }
}

TEST(qelNode, AddNodeAppendsAWholeSubtree)
{
    qelTextNode root(nullptr, "root");
    new qelTextNode(&root, "x");
    qelTextNode* branch = new qelTextNode(nullptr, "b");
    // Builds b1 with its child b11 inline, so the added branch brings two levels with it.
    new qelTextNode(new qelTextNode(branch, "b1"), "b11");
    ASSERT_TRUE(root.addNode(branch));
    EXPECT_EQ(&root, branch->getParentNode());
    EXPECT_EQ("root(x,b(b1(b11)))", shape(&root));
    // The four are x, b, b1 and b11.
    EXPECT_EQ(4u, root.getChildrenCount(true));
}

// A child whose parent link was cleared by hand still lies in its parent's subtree.
TEST(qelNode, AddNodeFindsAChildWhoseParentLinkWasCleared)
{
    qelTextNode root(nullptr, "root");
    qelTextNode* a = new qelTextNode(&root, "a");
    qelTextNode* a1 = new qelTextNode(a, "a1");
    // a1 stays in a's sequence; both adds are expected to be refused, which the cleared link alone
    // could not show.
    a1->setParentNode(nullptr);
    EXPECT_FALSE(root.addNode(a1));
    EXPECT_FALSE(a->addNode(a1));
    EXPECT_EQ("root(a(a1))", shape(&root));
    // Restores the link before the tree is destroyed.
    a1->setParentNode(a);
}

// --- Removal and destruction -----------------------------------------------------------------

TEST(qelNode, RemovalRefusesWhatIsNotADirectChild)
{
    SampleTree tree;
    qelNode stranger;
    const std::string before = shape(&tree.root);
    EXPECT_FALSE(tree.root.removeNode(nullptr));
    EXPECT_FALSE(tree.root.removeNode(tree.a1));
    EXPECT_FALSE(tree.root.removeNode(&tree.root));
    EXPECT_FALSE(tree.root.removeNode(&stranger));
    // Indexes from the child count up to the extremes of the uint32 range.
    const uint32 badIndexes[] = {2, 3, 1000, MAX_UINT32 - 1, MAX_UINT32};
    for (uint32 index : badIndexes)
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(tree.root.removeNode(index));
        EXPECT_EQ(nullptr, tree.root.getChildren(index));
    }
    EXPECT_EQ(before, shape(&tree.root));
}

TEST(qelNode, RemovalDestroysTheChildWithItsSubtreeInPreOrder)
{
    std::vector<std::string> log;
    qelTextNode root(nullptr, "root");
    LoggingNode* a = new LoggingNode(&root, "a", log);
    LoggingNode* a1 = new LoggingNode(a, "a1", log);
    new LoggingNode(a1, "a11", log);
    new LoggingNode(a1, "a12", log);
    new LoggingNode(a, "a2", log);
    LoggingNode* b = new LoggingNode(&root, "b", log);
    new LoggingNode(&root, "c", log);

    // b is destroyed at once, as its log entry shows.
    EXPECT_TRUE(root.removeNode(b));
    EXPECT_EQ(std::vector<std::string>({"b"}), log);
    EXPECT_TRUE(root.removeNode(0u));
    // Pre-order: a before its children, and a1's children before a2.
    EXPECT_EQ(std::vector<std::string>({"b", "a", "a1", "a11", "a12", "a2"}), log);
    EXPECT_EQ("root(c)", shape(&root));
    EXPECT_EQ(1u, root.getChildrenCount(true));
}

TEST(qelNode, DestroyingARootDestroysEveryNodeInPreOrder)
{
    std::vector<std::string> log;
    {
        // The root is a stack LoggingNode, so its own destructor logs first, then every descendant
        // in pre-order.
        LoggingNode root(nullptr, "root", log);
        LoggingNode* a = new LoggingNode(&root, "a", log);
        new LoggingNode(new LoggingNode(a, "a1", log), "a11", log);
        new LoggingNode(a, "a2", log);
        new LoggingNode(new LoggingNode(&root, "b", log), "b1", log);
    }
    EXPECT_EQ(std::vector<std::string>({"root", "a", "a1", "a11", "a2", "b", "b1"}), log);
}

TEST(qelNode, RemoveNodesEmptiesInOrderAndKeepsTheNode)
{
    std::vector<std::string> log;
    qelTextNode root(nullptr, "root");
    for (const char* text : {"x", "y", "z"})
    {
        new LoggingNode(&root, text, log);
    }
    // Children are destroyed in sequence order, the node itself stays usable, and calling it on an
    // empty node changes nothing.
    root.removeNodes();
    EXPECT_EQ(std::vector<std::string>({"x", "y", "z"}), log);
    EXPECT_EQ(0u, root.getChildrenCount());
    EXPECT_TRUE(root.addNode(new qelNode()));
    root.removeNodes();
    root.removeNodes();
    EXPECT_EQ(0u, root.getChildrenCount());
}

// The child leaves the sequence, and loses its parent link, before its destructor runs.
TEST(qelNode, ADestructorSeesTheTreeWithoutItself)
{
    const struct
    {
        const char* name;
        std::function<void(qelNode& root, LoggingNode* middle)> remove;
    } cases[] = {
        {"removeNode(pointer)", [](qelNode& root, LoggingNode* middle) { EXPECT_TRUE(root.removeNode(middle)); }},
        {"removeNode(index)", [](qelNode& root, LoggingNode*) { EXPECT_TRUE(root.removeNode(1u)); }},
        {"removeNodes", [](qelNode& root, LoggingNode*) { root.removeNodes(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        std::vector<uint32> counts;
        std::vector<bool> listed;
        std::vector<const qelNode*> links;
        qelTextNode root(nullptr, "root");
        LoggingNode* nodes[3];
        for (int i = 0; i < 3; ++i)
        {
            nodes[i] = new LoggingNode(&root, std::to_string(i).c_str(), log);
            nodes[i]->watchParent = true;
            // The lambda captures the case's vectors by reference; they outlive the nodes because
            // they are declared before root.
            nodes[i]->report = [&](LoggingNode& dying) {
                counts.push_back(dying.parentCountAtDeath);
                listed.push_back(dying.stillListed);
                links.push_back(dying.parentLinkAtDeath);
            };
        }
        // Each way removes the middle node "1".
        c.remove(root, nodes[1]);
        // One log entry means a single removal; removeNodes destroys all three, and the counts 2,
        // 1, 0 show each child had left the sequence before its destructor ran.
        if (log.size() == 1)
        {
            EXPECT_EQ(std::vector<uint32>({2}), counts);
            EXPECT_EQ("root(0,2)", shape(&root));
        }
        else
        {
            EXPECT_EQ(std::vector<uint32>({2, 1, 0}), counts);
        }
        for (std::size_t i = 0; i < listed.size(); ++i)
        {
            EXPECT_FALSE(listed[i]);
            EXPECT_EQ(nullptr, links[i]);
        }
    }
}

TEST(qelNode, ADestructorMayRemoveASiblingThroughTheParent)
{
    // With byDestruction true, nothing is removed by hand and root's destructor at scope end
    // destroys remover, which then removes its sibling.
    for (bool byDestruction : {false, true})
    {
        SCOPED_TRACE(byDestruction);
        std::vector<std::string> log;
        bool removed = false;
        {
            qelTextNode root(nullptr, "root");
            LoggingNode* remover = new LoggingNode(&root, "remover", log);
            LoggingNode* sibling = new LoggingNode(&root, "sibling", log);
            new LoggingNode(sibling, "nephew", log);
            LoggingNode* last = new LoggingNode(&root, "last", log);
            remover->watchParent = true;
            remover->siblingToRemove = sibling;
            remover->siblingRemoved = &removed;
            if (!byDestruction)
            {
                // After remover goes, its destructor has removed sibling with nephew, leaving only
                // last.
                EXPECT_TRUE(root.removeNode(remover));
                EXPECT_EQ(1u, root.getChildrenCount());
                EXPECT_EQ(last, root.getChildren(0));
            }
        }
        EXPECT_TRUE(removed);
        // remover first, then the sibling and its child that it removed, then last.
        EXPECT_EQ(std::vector<std::string>({"remover", "sibling", "nephew", "last"}), log);
    }
}

// A sibling already gone is only a pointer that no longer matches.
TEST(qelNode, ADestructorRemovingAGoneSiblingGetsFalse)
{
    std::vector<std::string> log;
    // Starts true, so false can only be the answer of the removal call.
    bool removed = true;
    qelTextNode root(nullptr, "root");
    LoggingNode* gone = new LoggingNode(&root, "gone", log);
    LoggingNode* remover = new LoggingNode(&root, "remover", log);
    remover->watchParent = true;
    remover->siblingToRemove = gone;
    remover->siblingRemoved = &removed;
    // gone is destroyed first, so remover's destructor asks to remove a pointer that is no longer
    // listed.
    root.removeNodes();
    EXPECT_FALSE(removed);
    EXPECT_EQ(std::vector<std::string>({"gone", "remover"}), log);
}

// --- Counts, identity search and siblings ----------------------------------------------------

TEST(qelNode, CountsAndFindNodeOfTheSampleTree)
{
    SampleTree tree;
    EXPECT_EQ(2u, tree.root.getChildrenCount());
    EXPECT_EQ(2u, tree.root.getChildrenCount(false));
    // Recursive counting excludes the node itself: A, B, A1 and A2.
    EXPECT_EQ(4u, tree.root.getChildrenCount(true));
    EXPECT_EQ(2u, tree.a->getChildrenCount(true));
    EXPECT_EQ(0u, tree.a1->getChildrenCount(true));

    qelNode stranger;
    const struct
    {
        const char* name;
        qelNode* from;
        const qelNode* sought;
        bool direct;
        bool recursive;
    } cases[] = {
        {"child", &tree.root, tree.a, true, true},           {"second child", &tree.root, tree.b, true, true},
        {"grandchild", &tree.root, tree.a1, false, true},    {"itself", &tree.root, &tree.root, false, false},
        {"its parent", tree.a, &tree.root, false, false},    {"a sibling", tree.a, tree.b, false, false},
        {"a stranger", &tree.root, &stranger, false, false}, {"null", &tree.root, nullptr, false, false},
        {"from a leaf", tree.a1, tree.a2, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Identity search looks only among descendants, never at the node itself or its ancestors;
        // direct means the node's own children only.
        EXPECT_EQ(c.direct, c.from->findNode(c.sought, false));
        EXPECT_EQ(c.recursive, c.from->findNode(c.sought, true));
    }
}

TEST(qelNode, SiblingsSkipTheNodeItself)
{
    SampleTree tree;
    qelTextNode* c = new qelTextNode(&tree.root, "C");
    const struct
    {
        const char* name;
        qelNode* node;
        uint32 count;
        std::vector<const qelNode*> siblings;
    } cases[] = {
        {"root", &tree.root, 0, {}},
        {"first child", tree.a, 2, {tree.b, c}},
        {"middle child", tree.b, 2, {tree.a, c}},
        {"last child", c, 2, {tree.a, tree.b}},
        {"grandchild", tree.a1, 1, {tree.a2}},
    };
    for (const auto& cs : cases)
    {
        SCOPED_TRACE(cs.name);
        // Siblings are the parent's sequence with the node left out, keeping the order; the root
        // has none.
        EXPECT_EQ(cs.count, cs.node->getSiblingCount());
        for (uint32 i = 0; i < cs.siblings.size(); ++i)
        {
            EXPECT_EQ(cs.siblings[i], cs.node->getSibling(i));
        }
        EXPECT_EQ(nullptr, cs.node->getSibling(static_cast<uint32>(cs.siblings.size())));
        EXPECT_EQ(nullptr, cs.node->getSibling(MAX_UINT32));
    }
}

TEST(qelNode, TheParentLinkAloneChangesNoSequence)
{
    qelTextNode root(nullptr, "root");
    qelTextNode* a = new qelTextNode(&root, "a");
    new qelTextNode(&root, "b");
    qelTextNode loner(nullptr, "loner");
    qelTextNode empty(nullptr, "empty");

    // Only the link changes: root's sequence still holds just a and b.
    loner.setParentNode(&root);
    EXPECT_EQ(&root, loner.getParentNode());
    EXPECT_EQ("root(a,b)", shape(&root));
    // Not in root's sequence: nothing of it is skipped.
    EXPECT_EQ(2u, loner.getSiblingCount());
    EXPECT_EQ(a, loner.getSibling(0));
    // Expected refused while loner's link already names a parent.
    EXPECT_FALSE(root.addNode(&loner));

    loner.setParentNode(&empty);
    EXPECT_EQ(0u, loner.getSiblingCount());
    EXPECT_EQ(nullptr, loner.getSibling(0));
    // A node linked to itself counts no siblings.
    loner.setParentNode(&loner);
    EXPECT_EQ(0u, loner.getSiblingCount());
    // Cleared before scope end so no link points at a destroyed node.
    loner.setParentNode(nullptr);
    EXPECT_EQ(0u, loner.getSiblingCount());
}

// --- findNodes -------------------------------------------------------------------------------

TEST(qelNode, FindNodesStoresInPreOrderUpToTheCapacity)
{
    SampleTree tree;
    const std::vector<const qelNode*> preOrder = {&tree.root, tree.a, tree.a1, tree.a2, tree.b};
    const struct
    {
        uint32 capacity;
        bool recursive;
        uint32 stored;
        uint32 asked;
    } cases[] = {
        {0, false, 0, 1}, {0, true, 0, 1}, {1, false, 1, 1}, {1, true, 1, 1},          {3, false, 1, 1},
        {3, true, 3, 3},  {5, true, 5, 5}, {9, true, 5, 5},  {MAX_UINT32, true, 5, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " recursive " << c.recursive);
        AcceptAll filter;
        // Pre-filled with null so the check below also shows nothing was written past the stored
        // count.
        std::vector<qelNode*> out(10, nullptr);
        EXPECT_EQ(c.stored, tree.root.findNodes(filter, out.data(), c.capacity, c.recursive));
        for (uint32 i = 0; i < 10; ++i)
        {
            EXPECT_EQ(i < c.stored ? preOrder[i] : nullptr, out[i]);
        }
        EXPECT_EQ(std::vector<const qelNode*>(preOrder.begin(), preOrder.begin() + c.asked), filter.asked);
    }
}

TEST(qelNode, FindNodesTreatsANullArrayAsCapacityZero)
{
    SampleTree tree;
    for (uint32 capacity : {0u, 1u, 5u, MAX_UINT32})
    {
        SCOPED_TRACE(capacity);
        AcceptAll filter;
        // A null array stores nothing, yet root is still asked once, as with capacity 0.
        EXPECT_EQ(0u, tree.root.findNodes(filter, nullptr, capacity, true));
        EXPECT_EQ(std::vector<const qelNode*>({&tree.root}), filter.asked);
    }
}

TEST(qelNode, FindNodesWithTheTextFilter)
{
    qelTextNode root(nullptr, "Open");
    qelTextNode* file = new qelTextNode(&root, "File");
    qelTextNode* open1 = new qelTextNode(file, "Open");
    new qelTextNode(file, "open");
    new qelNode(file);
    AppTextNode* open2 = new AppTextNode(&root, "Open");
    new qelTextNode(open2, "Close");

    qelNode* out[8] = {};
    // Matches root, open1 and open2 (an AppTextNode) but not the lowercase "open" or the plain
    // node; pre-order puts open1, under the earlier child File, before open2. The temporary filter
    // lives until the full expression ends.
    EXPECT_EQ(3u, root.findNodes(qelNodeTextFilter("Open"), out, 8, true));
    EXPECT_EQ(&root, out[0]);
    EXPECT_EQ(open1, out[1]);
    EXPECT_EQ(open2, out[2]);
    EXPECT_EQ(1u, root.findNodes(qelNodeTextFilter("Open"), out, 8, false));
    // file is "File", so without recursion nothing matches; with recursion open1 does.
    EXPECT_EQ(0u, file->findNodes(qelNodeTextFilter("Open"), out, 8, false));
    EXPECT_EQ(1u, file->findNodes(qelNodeTextFilter("Open"), out, 8, true));
    EXPECT_EQ(0u, root.findNodes(qelNodeTextFilter("Missing"), out, 8, true));
}

// --- Filters and comparators -----------------------------------------------------------------

TEST(qelNodeTextFilter, MatchesTextNodesWithExactlyTheText)
{
    qelTextNode open(nullptr, "Open");
    qelTextNode lower(nullptr, "open");
    qelTextNode longer(nullptr, "Open ");
    qelTextNode empty(nullptr, "");
    AppTextNode appOpen(nullptr, "Open");
    qelNode plain;
    const struct
    {
        const char* name;
        const char* filterText;
        const qelNode* node;
        bool matches;
    } cases[] = {
        {"same text", "Open", &open, true},
        {"other case", "Open", &lower, false},
        {"longer text", "Open", &longer, false},
        {"application's text node", "Open", &appOpen, true},
        {"plain node", "Open", &plain, false},
        {"null", "Open", nullptr, false},
        {"empty filter, empty text", "", &empty, true},
        {"null filter, empty text", nullptr, &empty, true},
        {"empty filter, plain node", "", &plain, false},
        {"empty filter, text", "", &open, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Checked both on a temporary and through a qelNodeFilter reference, so the override is
        // what the interface call reaches.
        EXPECT_EQ(c.matches, qelNodeTextFilter(c.filterText).matches(c.node));
        const qelNodeTextFilter filter(c.filterText);
        const qelNodeFilter& base = filter;
        EXPECT_EQ(c.matches, base.matches(c.node));
    }
}

TEST(qelNodeTextFilter, CopiesKeepTheirOwnText)
{
    qelTextNode open(nullptr, "Open");
    qelTextNode close(nullptr, "Close");
    std::string text = "Open";
    // The filter copies the text at construction, so changing the std::string afterwards does not
    // affect it.
    std::unique_ptr<qelNodeTextFilter> original(new qelNodeTextFilter(text.c_str()));
    text = "Xxxx";
    EXPECT_TRUE(original->matches(&open));
    const qelNodeTextFilter copy(*original);
    qelNodeTextFilter assigned("Close");
    EXPECT_TRUE(assigned.matches(&close));
    assigned = *original;
    // The original is destroyed before the copy and the assigned filter are used, so each must
    // hold its own text.
    original.reset();
    EXPECT_TRUE(copy.matches(&open));
    EXPECT_TRUE(assigned.matches(&open));
    EXPECT_FALSE(assigned.matches(&close));
}

TEST(qelNodeDefaultComparator, OrdersByAddress)
{
    // Array elements lie at increasing addresses, so nodes[0] compares below nodes[1].
    qelNode nodes[2];
    const qelNodeDefaultComparator comparator;
    const qelNodeDefaultComparator copy(comparator);
    const qelNodeComparator& base = copy;
    const struct
    {
        const qelNode* a;
        const qelNode* b;
        int result;
    } cases[] = {{&nodes[0], &nodes[0], 0}, {&nodes[0], &nodes[1], -1}, {&nodes[1], &nodes[0], 1},
                 {nullptr, nullptr, 0},     {nullptr, &nodes[0], -1},   {&nodes[1], nullptr, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_EQ(c.result, comparator.compare(c.a, c.b));
        EXPECT_EQ(c.result, base.compare(c.a, c.b));
    }
}

TEST(qelNodeTextComparator, TextNodesFirstThenByTextBytewise)
{
    qelTextNode a(nullptr, "a");
    qelTextNode a2(nullptr, "a");
    qelTextNode b(nullptr, "b");
    qelTextNode upper(nullptr, "B");
    qelTextNode high(nullptr, "\xC3\xA9");
    qelTextNode empty(nullptr, "");
    AppTextNode appA(nullptr, "a");
    qelNode plain;
    qelNode plain2;
    const qelNodeTextComparator comparator;
    qelNodeTextComparator assigned;
    // Exercises operator=, which has no state to copy.
    assigned = comparator;
    const qelNodeComparator& base = assigned;
    const struct
    {
        const char* name;
        const qelNode* x;
        const qelNode* y;
        int result;
    } cases[] = {
        {"same node", &a, &a, 0},
        {"equal texts", &a, &a2, 0},
        {"lower text", &a, &b, -1},
        {"higher text", &b, &a, 1},
        {"upper case first", &upper, &a, -1},
        {"bytes above 127 last", &high, &b, 1},
        {"empty first", &empty, &a, -1},
        {"text before plain", &a, &plain, -1},
        {"plain after text", &plain, &a, 1},
        {"two plain", &plain, &plain2, 0},
        {"null is not a text node", nullptr, &a, 1},
        {"text before null", &a, nullptr, -1},
        {"null and plain", nullptr, &plain, 0},
        {"application's text node", &appA, &b, -1},
        {"application's equal text", &appA, &a, 0},
        {"application's before plain", &plain, &appA, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, comparator.compare(c.x, c.y));
        EXPECT_EQ(c.result, base.compare(c.x, c.y));
    }
}

// --- Sorting ---------------------------------------------------------------------------------

TEST(qelNode, SortByTextPutsPlainNodesLast)
{
    qelTextNode root(nullptr, "root");
    new qelTextNode(&root, "b");
    new qelNode(&root);
    new qelTextNode(&root, "a");
    new AppTextNode(&root, "d");
    new qelNode(&root);
    new qelTextNode(&root, "c");
    // The two plain nodes compare equal, so both end after the text nodes; every child keeps root
    // as its parent.
    root.sort(qelNodeTextComparator(), false);
    EXPECT_EQ("a,b,c,d,*,*", childTexts(root));
    for (uint32 i = 0; i < root.getChildrenCount(); ++i)
    {
        EXPECT_EQ(&root, root.getChildren(i)->getParentNode());
    }
}

TEST(qelNode, SortRecursesDepthFirstInTheNewOrder)
{
    qelTextNode root(nullptr, "root");
    qelTextNode* b = new qelTextNode(&root, "b");
    new qelTextNode(b, "b2");
    new qelTextNode(b, "b1");
    qelTextNode* a = new qelTextNode(&root, "a");
    qelTextNode* a2 = new qelTextNode(a, "a2");
    new qelTextNode(a2, "a22");
    new qelTextNode(a2, "a21");
    new qelTextNode(a, "a1");

    // Without recursion only root's children are ordered; a's, a2's and b's children keep their
    // creation order.
    root.sort(qelNodeTextComparator(), false);
    EXPECT_EQ("root(a(a2(a22,a21),a1),b(b2,b1))", shape(&root));

    // Which parent's children each compare call is about, in call order.
    std::vector<std::string> parents;
    const qelNodeTextComparator byText;
    FunctionComparator recording([&](const qelNode* x, const qelNode* y) {
        // Notes the parent of the first argument each time it changes, so the sequence shows which
        // child lists are sorted and in what order.
        const std::string parent = textOf(const_cast<qelNode*>(x)->getParentNode());
        if (parents.empty() || parents.back() != parent)
        {
            parents.push_back(parent);
        }
        return byText.compare(x, y);
    });
    root.sort(recording, true);
    EXPECT_EQ("root(a(a1,a2(a21,a22)),b(b1,b2))", shape(&root));
    // root, a, a2, b: a node's children are sorted before the walk descends into them, in their
    // new order; a1 has no children, so it gets no compare call.
    EXPECT_EQ(std::vector<std::string>({"root", "a", "a2", "b"}), parents);
}

TEST(qelNode, SortTreatsOnlyMinusOneAsBefore)
{
    qelTextNode root(nullptr, "root");
    for (const char* text : {"d", "b", "e", "a", "c"})
    {
        new qelTextNode(&root, text);
    }
    // -2 for "after" must not read as "before".
    FunctionComparator minusTwo([](const qelNode* x, const qelNode* y) {
        const std::string tx = textOf(x);
        const std::string ty = textOf(y);
        // Gives -2 for "after"; the result a,b,c,d,e shows only -1 was taken as "before".
        return tx < ty ? -1 : (tx == ty ? 0 : -2);
    });
    root.sort(minusTwo, false);
    EXPECT_EQ("a,b,c,d,e", childTexts(root));
}

// Whatever a comparator answers, the children afterwards are the same nodes, each once.
TEST(qelNode, SortWithABrokenComparatorKeepsEveryChild)
{
    // Fixed seed, so the random cases repeat from run to run.
    std::mt19937 engine(20261215);
    const struct
    {
        const char* name;
        std::function<int(const qelNode*, const qelNode*)> answer;
    } cases[] = {
        {"always before", [](const qelNode*, const qelNode*) { return -1; }},
        {"never before", [](const qelNode*, const qelNode*) { return 1; }},
        {"all equal", [](const qelNode*, const qelNode*) { return 0; }},
        {"random", [&engine](const qelNode*, const qelNode*) { return static_cast<int>(engine() % 3) - 1; }},
        {"random with odd values",
         [&engine](const qelNode*, const qelNode*) { return static_cast<int>(engine() % 7) - 3; }},
    };
    for (const auto& c : cases)
    {
        for (uint32 count : {2u, 3u, 17u, 100u, 2000u})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << count << " children");
            qelNode root;
            std::vector<qelNode*> before;
            for (uint32 i = 0; i < count; ++i)
            {
                before.push_back(new qelNode(&root));
                // Each child gets one child of its own, so the recursive sort also visits
                // grandchildren and the total count can be checked as 2 * count.
                new qelNode(before.back());
            }
            FunctionComparator comparator(c.answer);
            root.sort(comparator, true);
            std::vector<qelNode*> after;
            for (uint32 i = 0; i < root.getChildrenCount(); ++i)
            {
                after.push_back(root.getChildren(i));
                EXPECT_EQ(&root, after.back()->getParentNode());
            }
            // Both sorted by address, so the comparison ignores order and checks only that the
            // same nodes are present, each once.
            std::sort(before.begin(), before.end(), std::less<qelNode*>());
            std::sort(after.begin(), after.end(), std::less<qelNode*>());
            EXPECT_EQ(before, after);
            EXPECT_EQ(2 * count, root.getChildrenCount(true));
        }
    }
}

TEST(qelNode, SortWithTheDefaultComparatorOrdersByAddress)
{
    qelNode root;
    std::vector<qelNode*> nodes;
    for (int i = 0; i < 50; ++i)
    {
        nodes.push_back(new qelNode(&root));
    }
    std::shuffle(nodes.begin(), nodes.end(), std::mt19937(7));
    root.sort(qelNodeDefaultComparator(), false);
    for (uint32 i = 1; i < root.getChildrenCount(); ++i)
    {
        // Each adjacent pair is strictly increasing by address.
        EXPECT_TRUE(std::less<qelNode*>()(root.getChildren(i - 1), root.getChildren(i)));
    }
}

// --- Text form and virtual table ---------------------------------------------------------------

TEST(qelNode, ToStringNamesTheClassAndTheAddress)
{
    qelNode plain;
    qelTextNode text(nullptr, "never shown");
    AppTextNode app(nullptr, "never shown");
    const struct
    {
        const char* name;
        const qelNode* node;
        std::string prefix;
    } cases[] = {{"node", &plain, "qelNode@"}, {"text node", &text, "qelTextNode@"}, {"derived", &app, "qelTextNode@"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string shown = c.node->toString().c_str();
        // The text node's text never shows, and a derived class still prints as qelTextNode.
        EXPECT_EQ(c.prefix + addressText(c.node), shown);
        const std::string digits = shown.substr(c.prefix.size());
        EXPECT_FALSE(digits.empty());
        // What follows the prefix is a non-empty run of decimal digits.
        EXPECT_EQ(std::string::npos, digits.find_first_not_of("0123456789"));
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Built only for x86-64 with GCC or Clang, where the slot numbers asserted here hold.
TEST(qelNode, VirtualOperationsInTableOrder)
{
    using qeltest::slotOf;
    // Slots 0 and 1 are the destructor's two entries.
    EXPECT_EQ(2, slotOf(&qelNode::toString));
    EXPECT_EQ(2, slotOf(&qelTextNode::toString));
    // Each interface's single operation takes the first slot.
    EXPECT_EQ(0, slotOf(&qelNodeFilter::matches));
    EXPECT_EQ(0, slotOf(&qelNodeComparator::compare));
}
#endif

// --- Deep and wide trees ---------------------------------------------------------------------

// Far deeper than a call stack would allow with one frame per level.
TEST(qelNode, AVeryDeepChainWorksWithoutRecursion)
{
    // With one stack frame per level, 200000 levels would exceed a typical call stack.
    constexpr uint32 depth = 200000;
    std::unique_ptr<qelTextNode> root(new qelTextNode(nullptr, "b"));
    std::vector<qelNode*> chain = {root.get()};
    for (uint32 i = 0; i < depth; ++i)
    {
        // Below the "b" root the texts alternate, starting with "a": chain[k] is "a" for odd k and
        // "b" for even k.
        chain.push_back(new qelTextNode(chain.back(), (i % 2) == 0 ? "a" : "b"));
        ASSERT_EQ(chain[i], chain.back()->getParentNode());
    }
    // depth descendants below root, but only one direct child.
    EXPECT_EQ(depth, root->getChildrenCount(true));
    EXPECT_EQ(1u, root->getChildrenCount());
    EXPECT_TRUE(root->findNode(chain.back(), true));
    EXPECT_FALSE(root->findNode(chain.back(), false));
    qelNode stranger;
    EXPECT_FALSE(root->findNode(&stranger, true));
    // A cycle through the whole chain is refused.
    EXPECT_FALSE(chain.back()->addNode(root.get()));

    AcceptAll all;
    // Sized depth + 2 so the capacity is not what stops the walk; depth + 1 nodes are stored, the
    // root included.
    std::vector<qelNode*> out(depth + 2, nullptr);
    EXPECT_EQ(depth + 1, root->findNodes(all, out.data(), depth + 2, true));
    EXPECT_TRUE(std::equal(chain.begin(), chain.end(), out.begin()));
    EXPECT_EQ(depth + 1, all.asked.size());
    // From chain[1] the chain holds chain[1] to chain[200000]; the 100000 even indexes among them
    // hold "b", which is depth / 2.
    EXPECT_EQ(depth / 2, chain[1]->findNodes(qelNodeTextFilter("b"), out.data(), depth, true));

    FunctionComparator counting([](const qelNode*, const qelNode*) { return -1; });
    root->sort(counting, true);
    EXPECT_EQ(0u, counting.calls); // one child each: nothing to compare
    // Sorting changed neither the shape nor the count.
    EXPECT_EQ(depth, root->getChildrenCount(true));

    // Cut the chain in the middle, then destroy the rest with the root.
    EXPECT_TRUE(chain[depth / 2]->removeNode(0u));
    // removeNode(0) on chain[100000] destroys chain[100001] to chain[200000], leaving chain[1] to
    // chain[100000], depth / 2 nodes below root.
    EXPECT_EQ(depth / 2, root->getChildrenCount(true));
    // Destroys the remaining half of the chain with the root.
    root.reset();
}

TEST(qelNode, DeepDestructionKeepsPreOrder)
{
    constexpr int depth = 1000;
    std::vector<std::string> log;
    std::vector<std::string> expected;
    {
        LoggingNode root(nullptr, "root", log);
        expected.push_back("root");
        qelNode* last = &root;
        for (int i = 0; i < depth; ++i)
        {
            // Each level has a leaf sibling after the chain's next link.
            LoggingNode* next = new LoggingNode(last, ("c" + std::to_string(i)).c_str(), log);
            // Added after next, so at each level the chain link comes first in the sequence.
            new LoggingNode(last, ("s" + std::to_string(i)).c_str(), log);
            last = next;
        }
        // Pre-order goes down the whole chain first, because each c's subtree lies before its leaf
        // sibling s.
        for (int i = 0; i < depth; ++i)
        {
            expected.push_back("c" + std::to_string(i));
        }
        // Then the leaves come back up: the deepest s999 first, s0 last.
        for (int i = depth; i-- > 0;)
        {
            expected.push_back("s" + std::to_string(i));
        }
        // 1000 chain links plus 1000 leaves.
        EXPECT_EQ(static_cast<uint32>(2 * depth), root.getChildrenCount(true));
    }
    EXPECT_EQ(expected, log);
}

// Destructors that remove nodes still destroy every node once when the chain goes far below the
// nesting limit: one removes a sibling through its parent above the limit, one its own first
// child below it (where the former parent is already gone).
TEST(qelNode, DeepDestructorsMayStillRemoveNodes)
{
    constexpr int depth = 400;
    std::vector<std::string> log;
    bool siblingRemoved = false;
    bool childRemoved = false;
    {
        LoggingNode root(nullptr, "root", log);
        qelNode* last = &root;
        for (int i = 0; i < depth; ++i)
        {
            LoggingNode* next = new LoggingNode(last, ("c" + std::to_string(i)).c_str(), log);
            LoggingNode* sibling = new LoggingNode(last, ("s" + std::to_string(i)).c_str(), log);
            // Level 50 lies above the nesting limit; this link removes its leaf sibling through
            // their common parent.
            if (i == 50)
            {
                next->watchParent = true;
                next->siblingToRemove = sibling;
                next->siblingRemoved = &siblingRemoved;
            }
            // Level 300 lies below the nesting limit; this link removes its own first child, the
            // next chain link.
            if (i == 300)
            {
                next->firstChildRemoved = &childRemoved;
            }
            last = next;
        }
    }
    EXPECT_TRUE(siblingRemoved);
    EXPECT_TRUE(childRemoved);
    // 2 * 400 + 1 entries: root plus one per link and per leaf, each destroyed once.
    ASSERT_EQ(static_cast<std::size_t>(2 * depth + 1), log.size());
    // Sorting then finding no adjacent equal texts shows no node was logged twice.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log.end(), std::adjacent_find(log.begin(), log.end()));
}

TEST(qelNode, AWideTreeBuildsAndEmptiesQuickly)
{
    constexpr uint32 count = 100000;
    std::unique_ptr<qelNode> root(new qelNode());
    for (uint32 i = 0; i < count; ++i)
    {
        // Each node is built as a root and then added, so this also times addNode on a long
        // sequence.
        ASSERT_TRUE(root->addNode(new qelTextNode(nullptr, "x")));
    }
    EXPECT_EQ(count, root->getChildrenCount(true));
    // A middle child has every other child as a sibling.
    EXPECT_EQ(count - 1, root->getChildren(count / 2)->getSiblingCount());
    // Removing from the middle and the front keeps the order of the rest.
    qelNode* third = root->getChildren(3);
    // Removing index 2 then index 0 moves the former index 3 to index 1.
    EXPECT_TRUE(root->removeNode(2u));
    EXPECT_TRUE(root->removeNode(0u));
    EXPECT_EQ(third, root->getChildren(1));
    // After two removals count - 2 children remain, so count - 3 is the last index.
    EXPECT_TRUE(root->removeNode(root->getChildren(count - 3)));
    EXPECT_EQ(count - 3, root->getChildrenCount());
    // Empties the 99997 remaining children in one call.
    root->removeNodes();
    EXPECT_EQ(0u, root->getChildrenCount());
}
} // namespace
