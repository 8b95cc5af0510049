// The state machine: states with names, transitions and their order, the current state and its
// changes under the veto hook, hooks that change the machine while it changes state, and copies.

#include "qelListUInt32.h"
#include "qelStateMachine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace QELLIB;

namespace
{
// Exercises qelStateMachine through gtest cases, most of them table-driven: each case builds a
// fresh machine with build, applies one action, then compares states, targets, names and the
// current state against expected vectors. The helpers convert between qelListUInt32 and
// std::vector so whole lists can be compared with EXPECT_EQ, and they pre-fill output lists so a
// refused query can be told from an empty answer. RecordingMachine overrides the onTransition hook
// to log each question and run a per-case action, which lets cases veto a change or rebuild the
// machine in the middle of one. The cases pin down these rules: only changeState asks the hook,
// the copy constructor yields an empty machine while assignment copies deeply, and a failing list
// query leaves the caller's list as it was.
static_assert(std::has_virtual_destructor<qelStateMachine>::value, "derived machines are deleted through the base");
// Both properties are used below: the copy constructor is called with a RecordingMachine, and
// assignment runs between machines, including from a derived one and from inside the hook.
static_assert(std::is_copy_constructible<qelStateMachine>::value && std::is_copy_assignable<qelStateMachine>::value,
              "machines are copied and assigned");

using Ids = std::vector<uint32>;
using Edge = std::pair<uint32, uint32>;

// Reads by index from 0 up to size(), so the vector keeps the list's order; the tests rely on this
// because they check the order in which states and targets were added.
Ids toIds(const qelListUInt32& list)
{
    Ids ids;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        ids.push_back(list[i]);
    }
    return ids;
}

// Adds the ids in vector order; mostly used to pre-fill output lists with values no query would
// produce, so a test can see whether a call overwrote them.
qelListUInt32 listOf(const Ids& ids)
{
    qelListUInt32 list;
    for (uint32 id : ids)
    {
        list.add(id);
    }
    return list;
}

// On a refused getStates the failure is recorded against the calling test, and the list, which
// starts empty, is still returned.
Ids statesOf(const qelStateMachine& machine)
{
    qelListUInt32 list;
    EXPECT_TRUE(machine.getStates(list));
    return toIds(list);
}

// The targets of a state; a missing state shows as the marker list {MAX_UINT32}, which no case
// uses as a target.
Ids targetsOf(const qelStateMachine& machine, uint32 id)
{
    // The return value of getTransitions is ignored, so only the list's contents tell a refused
    // query from a state with no targets.
    qelListUInt32 list = listOf({MAX_UINT32});
    machine.getTransitions(id, list);
    return toIds(list);
}

// Maps null to "<null>", so a missing state never compares equal to "", which is what an existing
// unnamed state reads back as.
std::string nameOf(const qelStateMachine& machine, uint32 id)
{
    const char* name = machine.getStateName(id);
    return name == nullptr ? std::string("<null>") : std::string(name);
}

// States are added before edges because addTransition refuses missing endpoints. ASSERT_TRUE in a
// void helper returns only from this helper, so after a failed add the calling test goes on and
// its own expectations report the damage.
void build(qelStateMachine& machine, const Ids& states, const std::vector<Edge>& edges)
{
    for (uint32 id : states)
    {
        ASSERT_TRUE(machine.addState(id));
    }
    for (const Edge& edge : edges)
    {
        ASSERT_TRUE(machine.addTransition(edge.first, edge.second));
    }
}

// Records every question of the hook and answers with whatever action it is given (allow is left
// alone without one).
class RecordingMachine : public qelStateMachine
{
public:
    using Action = std::function<void(RecordingMachine&, uint32, uint32, bool&)>;

    // The question is logged before the action runs, so calls lists every question even when the
    // action vetoes or rebuilds the machine; allowOnEntry keeps allow as it arrived.
    void onTransition(uint32 from, uint32 to, bool& allow) override
    {
        calls.push_back(Edge(from, to));
        allowOnEntry.push_back(allow);
        if (action)
        {
            action(*this, from, to, allow);
        }
    }

    // When empty, allow is passed back untouched; tests reset it to nullptr to restore that
    // default.
    Action action;
    // One (from, to) pair per hook question, in the order asked; allowOnEntry runs parallel to it.
    std::vector<Edge> calls;
    std::vector<bool> allowOnEntry;
};

TEST(qelStateMachineTest, NewMachineHasNoStatesAndNoCurrentState)
{
    qelStateMachine machine;
    EXPECT_EQ(0u, machine.getNumStates());
    EXPECT_EQ(Ids(), statesOf(machine));
    // getState reads 0 although no state 0 exists, so 0 alone cannot tell an empty machine from
    // one sitting in state 0.
    EXPECT_EQ(0u, machine.getState());
    qelListUInt32 untouched = listOf({7, 8});
    EXPECT_FALSE(machine.getTransitions(untouched));
    // The pre-filled {7, 8} survives, showing that a failed query does not clear the list.
    EXPECT_EQ(Ids({7, 8}), toIds(untouched));
    EXPECT_FALSE(machine.changeState(0));
    EXPECT_FALSE(machine.setInitState(0));
    EXPECT_EQ(0u, machine.getNumTransitions(0));
    EXPECT_EQ(nullptr, machine.getStateName(0));
}

TEST(qelStateMachineTest, AddStateKeepsOrderAndRefusesTakenNumbers)
{
    struct Case
    {
        const char* label;
        const char* existingName; // of state 5, which every case has
        uint32 id;
        const char* name;
        bool added;
        std::string nameAfter; // of id
        Ids states;
    };
    const Case cases[] = {
        {"new, unnamed", "five", 9, nullptr, true, "", {5, 9}},
        {"new, named", "five", 9, "Idle", true, "Idle", {5, 9}},
        {"new, empty name", "five", 9, "", true, "", {5, 9}},
        {"number 0", "five", 0, "zero", true, "zero", {5, 0}},
        {"largest number", "five", MAX_UINT32, "max", true, "max", {5, MAX_UINT32}},
        {"taken, other name", "five", 5, "other", false, "five", {5}},
        {"taken, no name", "five", 5, nullptr, false, "five", {5}},
        {"taken, unnamed stays unnamed", nullptr, 5, "late", false, "", {5}},
    };
    // Every case starts from state 5 as the only and current state, so the check that getState
    // stays 5 shows that an add, successful or not, never moves the current state.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qelStateMachine machine;
        ASSERT_TRUE(machine.addState(5, c.existingName));
        ASSERT_TRUE(machine.setInitState(5));
        // The taken cases show that a refused add keeps the old name, even when the old state is
        // unnamed and the new call brings a name.
        EXPECT_EQ(c.added, machine.addState(c.id, c.name));
        EXPECT_EQ(c.nameAfter, nameOf(machine, c.id));
        // States read back in insertion order, not sorted: adding 0 after 5 yields {5, 0}.
        EXPECT_EQ(c.states, statesOf(machine));
        EXPECT_EQ(static_cast<uint32>(c.states.size()), machine.getNumStates());
        EXPECT_EQ(5u, machine.getState()) << "adding never changes the current state";
        EXPECT_EQ(0u, machine.getNumTransitions(c.id)) << "a new state has no transitions";
    }
}

TEST(qelStateMachineTest, StateNames)
{
    struct Case
    {
        const char* label;
        std::function<void(qelStateMachine&)> act;
        std::string name1;
        std::string name2;
    };
    const Case cases[] = {
        {"as added", [](qelStateMachine&) {}, "one", ""},
        {"renamed", [](qelStateMachine& m) { m.setStateName(1, "uno"); }, "uno", ""},
        {"unnamed gets a name", [](qelStateMachine& m) { m.setStateName(2, "two"); }, "one", "two"},
        {"null is the empty text", [](qelStateMachine& m) { m.setStateName(1, nullptr); }, "", ""},
        {"missing state: nothing happens", [](qelStateMachine& m) { m.setStateName(3, "three"); }, "one", ""},
        {"one-argument add has no name",
         [](qelStateMachine& m) {
             // Removing and re-adding state 1 without a name drops "one", so the name belongs to
             // the removed state and is not kept by number.
             m.removeState(1);
             m.addState(1);
         },
         "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qelStateMachine machine;
        ASSERT_TRUE(machine.addState(1, "one"));
        ASSERT_TRUE(machine.addState(2));
        c.act(machine);
        EXPECT_EQ(c.name1, nameOf(machine, 1));
        EXPECT_EQ(c.name2, nameOf(machine, 2));
        EXPECT_EQ(nullptr, machine.getStateName(3)) << "setStateName never adds a state";
        // State 2 was added unnamed, yet its name pointer is not null; an unnamed state reads as
        // empty text while a missing one reads as null.
        ASSERT_NE(nullptr, machine.getStateName(2));
    }
}

TEST(qelStateMachineTest, GetStateIsZeroWithoutCurrentStateAndForStateZero)
{
    qelStateMachine machine;
    build(machine, {0, 4}, {{4, 0}});
    EXPECT_EQ(0u, machine.getState());
    qelListUInt32 untouched = listOf({1});
    EXPECT_FALSE(machine.getTransitions(untouched)) << "no current state, though the number is 0";
    EXPECT_EQ(Ids({1}), toIds(untouched));

    ASSERT_TRUE(machine.setInitState(4));
    EXPECT_EQ(4u, machine.getState());
    // Allowed because build added the transition 4 -> 0.
    ASSERT_TRUE(machine.changeState(0));
    EXPECT_EQ(0u, machine.getState());
    qelListUInt32 targets = listOf({1});
    // Unlike the start of this test, the query now succeeds with an empty list, so state 0 as
    // current differs from having no current state even though getState gives 0 both times.
    EXPECT_TRUE(machine.getTransitions(targets)) << "state 0 is a current state";
    EXPECT_EQ(Ids(), toIds(targets));
}

TEST(qelStateMachineTest, SetInitStateAnyTimeWithoutCheckOrHook)
{
    RecordingMachine machine;
    build(machine, {1, 2, 3}, {{1, 2}});
    // Refused for a missing state while nothing is current, and getState stays 0.
    EXPECT_FALSE(machine.setInitState(9));
    EXPECT_EQ(0u, machine.getState());
    ASSERT_TRUE(machine.setInitState(1));
    ASSERT_TRUE(machine.changeState(2));
    EXPECT_TRUE(machine.setInitState(3)) << "no transition from 2 to 3 is needed";
    EXPECT_EQ(3u, machine.getState());
    EXPECT_FALSE(machine.setInitState(9));
    EXPECT_EQ(3u, machine.getState()) << "a refused state leaves the current one";
    EXPECT_EQ(std::vector<Edge>({{1, 2}}), machine.calls) << "only changeState asks the hook";
}

TEST(qelStateMachineTest, AddTransition)
{
    struct Case
    {
        const char* label;
        uint32 from;
        uint32 to;
        bool added;
        Ids targetsOf1;
        Ids targetsOf2;
    };
    // State 1 starts with 2 then 3 as targets; 9 does not exist.
    const Case cases[] = {
        {"appended after the others", 1, 4, true, {2, 3, 4}, {}},
        {"to itself", 1, 1, true, {2, 3, 1}, {}},
        {"twice", 1, 3, false, {2, 3}, {}},
        {"from a missing state", 9, 2, false, {2, 3}, {}},
        {"to a missing state", 1, 9, false, {2, 3}, {}},
        {"another state's", 2, 3, true, {2, 3}, {3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qelStateMachine machine;
        // Each case gets a fresh machine with 1 -> 2 and 1 -> 3, so no case sees another's
        // changes.
        build(machine, {1, 2, 3, 4}, {{1, 2}, {1, 3}});
        // New targets are appended after the existing ones; a duplicate edge is refused, while a
        // self-loop such as 1 -> 1 is accepted.
        EXPECT_EQ(c.added, machine.addTransition(c.from, c.to));
        EXPECT_EQ(c.targetsOf1, targetsOf(machine, 1));
        EXPECT_EQ(static_cast<uint64>(c.targetsOf1.size()), machine.getNumTransitions(1));
        EXPECT_EQ(c.targetsOf2, targetsOf(machine, 2));
        EXPECT_EQ(Ids({MAX_UINT32}), targetsOf(machine, 9)) << "no state 9 came of it";
        EXPECT_EQ(0u, machine.getNumTransitions(9));
        EXPECT_EQ(0u, machine.getState()) << "adding a transition never sets a state";
    }
}

TEST(qelStateMachineTest, RemoveTransitions)
{
    struct Case
    {
        const char* label;
        std::function<bool(qelStateMachine&)> act;
        bool result;
        Ids targetsOf1;
        Ids targetsOf2;
    };
    // 1 -> 2, 3, 4, 1 and 2 -> 3, 2; 9 does not exist.
    const Case cases[] = {
        {"one, the others keep their order",
         [](qelStateMachine& m) { return m.removeTransition(1, 3); },
         true,
         {2, 4, 1},
         {3, 2}},
        {"the first", [](qelStateMachine& m) { return m.removeTransition(1, 2); }, true, {3, 4, 1}, {3, 2}},
        {"the last, to itself", [](qelStateMachine& m) { return m.removeTransition(1, 1); }, true, {2, 3, 4}, {3, 2}},
        {"one that does not exist",
         [](qelStateMachine& m) { return m.removeTransition(2, 4); },
         false,
         {2, 3, 4, 1},
         {3, 2}},
        {"from a missing state",
         [](qelStateMachine& m) { return m.removeTransition(9, 2); },
         false,
         {2, 3, 4, 1},
         {3, 2}},
        {"to a missing state",
         [](qelStateMachine& m) { return m.removeTransition(1, 9); },
         false,
         {2, 3, 4, 1},
         {3, 2}},
        {"all from a state", [](qelStateMachine& m) { return m.removeTransitionsFrom(1); }, true, {}, {3, 2}},
        {"all from a missing state",
         [](qelStateMachine& m) { return m.removeTransitionsFrom(9); },
         false,
         {2, 3, 4, 1},
         {3, 2}},
        {"all to a state, in every state",
         [](qelStateMachine& m) { return m.removeTransitionsTo(3); },
         true,
         {2, 4, 1},
         {2}},
        {"all to a state that is its own target",
         [](qelStateMachine& m) { return m.removeTransitionsTo(2); },
         true,
         {3, 4, 1},
         {3}},
        {"all to a state nobody leads to",
         [](qelStateMachine& m) { return m.removeTransitionsTo(5); },
         true,
         {2, 3, 4, 1},
         {3, 2}},
        {"all to a missing state",
         [](qelStateMachine& m) { return m.removeTransitionsTo(9); },
         true,
         {2, 3, 4, 1},
         {3, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qelStateMachine machine;
        // State 5 exists but has no incoming edges; 9 is never added. Both are used to probe
        // removeTransitionsTo.
        build(machine, {1, 2, 3, 4, 5}, {{1, 2}, {1, 3}, {1, 4}, {1, 1}, {2, 3}, {2, 2}});
        // State 2 has the self-loop 2 -> 2, so the case that removes all transitions to 2 also
        // checks that the current state survives losing its own loop.
        ASSERT_TRUE(machine.setInitState(2));
        // removeTransitionsTo returns true even for the missing state 9 and for 5, which no state
        // leads to, while removeTransitionsFrom(9) and a removeTransition with a missing end
        // return false.
        EXPECT_EQ(c.result, c.act(machine));
        EXPECT_EQ(c.targetsOf1, targetsOf(machine, 1));
        EXPECT_EQ(c.targetsOf2, targetsOf(machine, 2));
        EXPECT_EQ(Ids({1, 2, 3, 4, 5}), statesOf(machine)) << "states stay";
        EXPECT_EQ(2u, machine.getState()) << "removing transitions never changes the current state";
    }
}

TEST(qelStateMachineTest, RemoveState)
{
    struct Case
    {
        const char* label;
        uint32 removed;
        bool result;
        Ids states;
        uint32 current;  // after, starting at 2
        bool hasCurrent; // getState() cannot tell "none" from state 0
        Ids targetsOf1;
        Ids targetsOf3;
    };
    // 1 -> 2, 3, 2 -> 2, 1 and 3 -> 2; 2 is current; 9 does not exist.
    const Case cases[] = {
        {"the current state", 2, true, {1, 3}, 0, false, {3}, {}},
        {"another state", 3, true, {1, 2}, 2, true, {2}, {MAX_UINT32}},
        {"the first state", 1, true, {2, 3}, 2, true, {MAX_UINT32}, {2}},
        {"a missing state", 9, false, {1, 2, 3}, 2, true, {2, 3}, {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qelStateMachine machine;
        build(machine, {1, 2, 3}, {{1, 2}, {1, 3}, {2, 2}, {2, 1}, {3, 2}});
        ASSERT_TRUE(machine.setInitState(2));
        // Removing a state also drops every transition into it: removing 2 leaves 1 with only {3},
        // and removing 3 leaves 1 with only {2}.
        EXPECT_EQ(c.result, machine.removeState(c.removed));
        EXPECT_EQ(c.states, statesOf(machine));
        EXPECT_EQ(static_cast<uint32>(c.states.size()), machine.getNumStates());
        EXPECT_EQ(c.current, machine.getState());
        // Pre-filled with the marker; when the current state was removed, getTransitions fails and
        // leaves it in place.
        qelListUInt32 current = listOf({MAX_UINT32});
        EXPECT_EQ(c.hasCurrent, machine.getTransitions(current));
        EXPECT_EQ(c.targetsOf1, targetsOf(machine, 1));
        EXPECT_EQ(c.targetsOf3, targetsOf(machine, 3));
        // For each successful removal, the number is checked as fully gone and then reusable: a
        // re-added state starts with no transitions, even though the old state 2 had a self-loop.
        if (c.result)
        {
            EXPECT_EQ(0u, machine.getNumTransitions(c.removed));
            EXPECT_EQ(nullptr, machine.getStateName(c.removed));
            EXPECT_FALSE(machine.setInitState(c.removed));
            EXPECT_FALSE(machine.removeState(c.removed)) << "gone already";
            EXPECT_TRUE(machine.addState(c.removed)) << "the number is free again";
            EXPECT_EQ(0u, machine.getNumTransitions(c.removed)) << "nothing of the old state comes back";
        }
    }
}

TEST(qelStateMachineTest, ChangeState)
{
    struct Case
    {
        const char* label;
        bool initial; // whether 1 is set as the initial state
        uint32 to;
        bool veto; // whether the hook clears allow
        bool changed;
        uint32 stateAfter;
        std::vector<Edge> calls;
    };
    // 1 -> 2, 3 and 3 -> 3; 4 has no transitions; 9 does not exist.
    const Case cases[] = {
        {"never given an initial state", false, 2, false, false, 0, {}},
        {"along a transition", true, 2, false, true, 2, {{1, 2}}},
        {"along the second transition", true, 3, false, true, 3, {{1, 3}}},
        {"vetoed", true, 2, true, false, 1, {{1, 2}}},
        {"no transition", true, 4, false, false, 1, {}},
        {"missing state", true, 9, false, false, 1, {}},
        {"to itself without a transition to itself", true, 1, false, false, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        RecordingMachine machine;
        // State 4 is a real state with no incoming edge from 1, so "no transition" is tested apart
        // from "missing state".
        build(machine, {1, 2, 3, 4}, {{1, 2}, {1, 3}, {3, 3}});
        if (c.initial)
        {
            ASSERT_TRUE(machine.setInitState(1));
        }
        if (c.veto)
        {
            machine.action = [](RecordingMachine&, uint32, uint32, bool& allow) { allow = false; };
        }
        // The hook is asked only when the target is reached by an existing transition from the
        // current state; with no current state, no edge or a missing target, calls stays empty. A
        // veto leaves the state at 1.
        EXPECT_EQ(c.changed, machine.changeState(c.to));
        EXPECT_EQ(c.stateAfter, machine.getState());
        EXPECT_EQ(c.calls, machine.calls);
        EXPECT_EQ(std::vector<bool>(c.calls.size(), true), machine.allowOnEntry) << "the hook is asked with allow set";
    }
}

TEST(qelStateMachineTest, ChangeStateWalksOnlyExistingTransitions)
{
    RecordingMachine machine;
    build(machine, {1, 2, 3}, {{1, 2}, {2, 3}, {3, 3}});
    ASSERT_TRUE(machine.setInitState(1));
    EXPECT_TRUE(machine.changeState(2));
    // The failed move is not logged, because no transition 2 -> 1 exists and the hook is never
    // asked.
    EXPECT_FALSE(machine.changeState(1)) << "no transition from 2 back to 1";
    EXPECT_EQ(2u, machine.getState());
    EXPECT_TRUE(machine.changeState(3));
    EXPECT_TRUE(machine.changeState(3)) << "to itself along its own transition";
    EXPECT_EQ(3u, machine.getState());
    EXPECT_EQ(std::vector<Edge>({{1, 2}, {2, 3}, {3, 3}}), machine.calls);

    // The hook decides each time anew.
    machine.action = [](RecordingMachine&, uint32, uint32, bool& allow) { allow = false; };
    EXPECT_FALSE(machine.changeState(3));
    machine.action = nullptr;
    EXPECT_TRUE(machine.changeState(3));
    // Three earlier moves plus the vetoed and the allowed move to 3 make five; the refused move
    // back to 1 added nothing.
    EXPECT_EQ(5u, machine.calls.size());
}

TEST(qelStateMachineTest, BaseHookAllowsEveryTransition)
{
    qelStateMachine machine;
    build(machine, {1, 2}, {{1, 2}});
    bool allow = true;
    // The base hook is public and can be called directly; with allow starting true it leaves allow
    // as it is.
    machine.onTransition(1, 2, allow);
    EXPECT_TRUE(allow);
    ASSERT_TRUE(machine.setInitState(1));
    EXPECT_TRUE(machine.changeState(2));
    EXPECT_EQ(2u, machine.getState());
}

// The hook may change the machine: the change is judged by what is left afterwards (run under
// AddressSanitizer too, which sees any state used after the hook released it).
TEST(qelStateMachineTest, HookThatChangesTheMachine)
{
    struct Case
    {
        const char* label;
        RecordingMachine::Action action;
        bool changed;
        uint32 stateAfter;
        Ids states;
    };
    // From current 1 towards 2, the expected results show the outcome after the hook: the move
    // completes when allow is still set and state 2 still exists, even if the source, the
    // questioned transition or the whole machine was replaced.
    const Case cases[] = {
        {"removes the target",
         [](RecordingMachine& m, uint32, uint32 to, bool&) { m.removeState(to); },
         false,
         1,
         {1, 3}},
        {"clears the machine", [](RecordingMachine& m, uint32, uint32, bool&) { m.clear(); }, false, 0, {}},
        {"removes the source, the current state",
         [](RecordingMachine& m, uint32 from, uint32, bool&) { m.removeState(from); },
         true,
         2,
         {2, 3}},
        {"clears the machine and adds the target again",
         [](RecordingMachine& m, uint32, uint32 to, bool&) {
             m.clear();
             m.addState(to, "again");
         },
         true,
         2,
         {2}},
        {"removes the transition it is asked about",
         [](RecordingMachine& m, uint32 from, uint32 to, bool&) { m.removeTransition(from, to); },
         true,
         2,
         {1, 2, 3}},
        {"moves the current state elsewhere",
         [](RecordingMachine& m, uint32, uint32, bool&) { m.setInitState(3); },
         true,
         2,
         {1, 2, 3}},
        {"removes the target and vetoes",
         [](RecordingMachine& m, uint32, uint32 to, bool& allow) {
             m.removeState(to);
             allow = false;
         },
         false,
         1,
         {1, 3}},
        {"adds many states, so the storage moves",
         [](RecordingMachine& m, uint32, uint32, bool&) {
             // Adds 1000 states, 100 to 1099, none of which collide with 1 to 3, so the machine
             // grows while changeState is still running.
             for (uint32 id = 100; id < 1100; ++id)
             {
                 m.addState(id);
             }
         },
         true,
         2,
         {}},
        {"is given another machine",
         [](RecordingMachine& m, uint32, uint32, bool&) {
             qelStateMachine other;
             other.addState(2, "theirs");
             other.addState(7);
             other.addTransition(2, 7);
             // Assigning through a base reference replaces only the qelStateMachine part;
             // RecordingMachine's action, which is the function now running, and its calls stay in
             // place.
             static_cast<qelStateMachine&>(m) = other;
         },
         true,
         2,
         {2, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        RecordingMachine machine;
        build(machine, {1, 2, 3}, {{1, 2}, {3, 2}, {2, 1}});
        ASSERT_TRUE(machine.setInitState(1));
        machine.action = c.action;
        EXPECT_EQ(c.changed, machine.changeState(2));
        // In every case the hook is asked exactly once, even when it empties or replaces the
        // machine.
        EXPECT_EQ(std::vector<Edge>({{1, 2}}), machine.calls);
        EXPECT_EQ(c.stateAfter, machine.getState());
        // An empty expected list means the list is not checked; it is used for the cleared machine
        // and for the case with over a thousand states.
        if (!c.states.empty())
        {
            EXPECT_EQ(c.states, statesOf(machine));
        }
        // The machine stays whole: every listed target is one of its states.
        for (uint32 id : statesOf(machine))
        {
            for (uint32 target : targetsOf(machine, id))
            {
                // A non-null name means the target is still a state of the machine, so no
                // transition points at a removed state.
                EXPECT_NE(nullptr, machine.getStateName(target)) << id << " -> " << target;
            }
        }
        // The case's action is dropped before clearing, so cleanup does not run it.
        machine.action = nullptr;
        machine.clear();
        EXPECT_EQ(0u, machine.getNumStates());
    }
}

TEST(qelStateMachineTest, CopyConstructorGivesAnEmptyMachine)
{
    RecordingMachine source;
    build(source, {1, 2}, {{1, 2}});
    source.setStateName(1, "one");
    ASSERT_TRUE(source.setInitState(1));

    // Copy construction from a populated machine yields an empty machine with no current state,
    // unlike assignment below.
    qelStateMachine copy(source);
    EXPECT_EQ(0u, copy.getNumStates());
    EXPECT_EQ(0u, copy.getState());
    EXPECT_EQ(nullptr, copy.getStateName(1));
    EXPECT_FALSE(copy.changeState(2));

    EXPECT_TRUE(copy.addState(1, "mine"));
    EXPECT_EQ("one", nameOf(source, 1)) << "the source is left as it was";
    EXPECT_EQ(Ids({1, 2}), statesOf(source));
    // The source keeps its transition 1 -> 2 and current state after being copied.
    EXPECT_TRUE(source.changeState(2));
}

qelStateMachine& fullMachine(qelStateMachine& machine)
{
    // States are added out of numeric order and include 0, a named state, an unnamed one, a
    // self-loop 1 -> 1 and a state 2 with no targets, so a copy must carry each of these kinds.
    build(machine, {3, 1, 0, 2}, {{3, 1}, {3, 0}, {1, 3}, {1, 1}, {0, 2}});
    machine.setStateName(3, "three");
    machine.setStateName(0, "zero");
    // Leaves 1 as the current state, which expectFull checks after every copy.
    machine.setInitState(1);
    return machine;
}

void expectFull(const qelStateMachine& machine)
{
    // Compares states and each target list in insertion order, so a copy that reorders anything
    // fails.
    EXPECT_EQ(Ids({3, 1, 0, 2}), statesOf(machine));
    EXPECT_EQ("three", nameOf(machine, 3));
    EXPECT_EQ("", nameOf(machine, 1));
    EXPECT_EQ("zero", nameOf(machine, 0));
    EXPECT_EQ(Ids({1, 0}), targetsOf(machine, 3));
    EXPECT_EQ(Ids({3, 1}), targetsOf(machine, 1));
    EXPECT_EQ(Ids({2}), targetsOf(machine, 0));
    EXPECT_EQ(Ids(), targetsOf(machine, 2));
    EXPECT_EQ(1u, machine.getState());
}

TEST(qelStateMachineTest, AssignmentCopiesEverythingDeeply)
{
    struct Case
    {
        const char* label;
        std::function<void(qelStateMachine&)> prepareTarget;
    };
    const Case cases[] = {
        {"onto an empty machine", [](qelStateMachine&) {}},
        {"onto a machine with states of its own",
         [](qelStateMachine& m) {
             build(m, {1, 9}, {{9, 1}, {1, 9}});
             m.setStateName(1, "old");
             m.setInitState(9);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::unique_ptr<qelStateMachine> source(new qelStateMachine());
        fullMachine(*source);
        qelStateMachine target;
        c.prepareTarget(target);

        // Assignment returns the target itself, which the next line checks by address.
        qelStateMachine& result = (target = *source);
        EXPECT_EQ(&target, &result);
        expectFull(target);
        EXPECT_EQ(nullptr, target.getStateName(9)) << "the old states are gone";
        EXPECT_NE(source->getStateName(3), target.getStateName(3)) << "each machine holds its own names";

        // Changes to one machine leave the other alone.
        source->setStateName(3, "drei");
        source->removeState(0);
        source->removeTransition(1, 1);
        ASSERT_TRUE(source->changeState(3));
        expectFull(target);

        target.addTransition(2, 3);
        target.removeState(1);
        // The source lost 0 and 1 -> 1 above, so 3 keeps only {1} and 2 has no targets; the copy's
        // new 2 -> 3 does not show up here.
        EXPECT_EQ(Ids({3, 1, 2}), statesOf(*source));
        EXPECT_EQ(Ids({1}), targetsOf(*source, 3));
        EXPECT_EQ(Ids(), targetsOf(*source, 2));
        EXPECT_EQ(3u, source->getState());

        // The copy outlives its source.
        source.reset();
        // The target lost 1, taking 3 -> 1 with it, so 3 keeps only {0}, and 2 has the 2 -> 3
        // added to the copy.
        EXPECT_EQ(Ids({3, 0, 2}), statesOf(target));
        EXPECT_EQ(Ids({0}), targetsOf(target, 3));
        EXPECT_EQ(Ids({3}), targetsOf(target, 2));
        // The copy is walked 0 -> 2 -> 3 after the source is destroyed, using transitions that
        // exist only in the copy's own storage.
        ASSERT_TRUE(target.setInitState(0));
        EXPECT_TRUE(target.changeState(2));
        EXPECT_TRUE(target.changeState(3));
    }
}

TEST(qelStateMachineTest, AssignmentEdges)
{
    struct Case
    {
        const char* label;
        std::function<void(qelStateMachine&)> act;
        std::function<void(const qelStateMachine&)> check;
    };
    const Case cases[] = {
        {"self-assignment changes nothing",
         [](qelStateMachine& m) {
             qelStateMachine& alias = m;
             // The machine is assigned to itself through a second reference; afterwards it must
             // still match expectFull.
             m = alias;
         },
         [](const qelStateMachine& m) { expectFull(m); }},
        {"an empty machine empties it", [](qelStateMachine& m) { m = qelStateMachine(); },
         [](const qelStateMachine& m) {
             EXPECT_EQ(0u, m.getNumStates());
             EXPECT_EQ(0u, m.getState());
             qelListUInt32 untouched = listOf({4});
             EXPECT_FALSE(m.getTransitions(untouched));
             EXPECT_EQ(Ids({4}), toIds(untouched));
         }},
        {"a machine without a current state gives none",
         [](qelStateMachine& m) {
             qelStateMachine other;
             build(other, {0, 1}, {{0, 1}});
             m = other;
         },
         [](const qelStateMachine& m) {
             EXPECT_EQ(Ids({0, 1}), statesOf(m));
             qelListUInt32 untouched = listOf({4});
             EXPECT_FALSE(m.getTransitions(untouched)) << "state 0 exists but is not current";
         }},
        {"a derived machine is copied as a machine",
         [](qelStateMachine& m) {
             RecordingMachine other;
             fullMachine(other);
             // Only the qelStateMachine part of the RecordingMachine is copied, and the result
             // equals what fullMachine built.
             m = other;
         },
         [](const qelStateMachine& m) { expectFull(m); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qelStateMachine machine;
        fullMachine(machine);
        c.act(machine);
        c.check(machine);
    }
}

TEST(qelStateMachineTest, ListsAreReplacedOnSuccessAndUntouchedOnFailure)
{
    qelStateMachine machine;
    build(machine, {1, 2}, {{1, 2}, {1, 1}});

    qelListUInt32 states = listOf({7, 7, 7});
    EXPECT_TRUE(machine.getStates(states));
    // The three 7s are gone: getStates clears the list before filling it.
    EXPECT_EQ(Ids({1, 2}), toIds(states)) << "cleared before filling";

    qelListUInt32 targets = listOf({7, 7, 7});
    EXPECT_TRUE(machine.getTransitions(1, targets));
    EXPECT_EQ(Ids({2, 1}), toIds(targets));
    // Each query starts from a freshly reset list so the previous answer cannot mask an untouched
    // list.
    targets = listOf({7});
    EXPECT_TRUE(machine.getTransitions(2, targets));
    EXPECT_EQ(Ids(), toIds(targets)) << "a state without transitions empties the list";
    targets = listOf({7});
    EXPECT_FALSE(machine.getTransitions(3, targets));
    EXPECT_EQ(Ids({7}), toIds(targets));

    ASSERT_TRUE(machine.setInitState(1));
    targets = listOf({7});
    EXPECT_TRUE(machine.getTransitions(targets));
    EXPECT_EQ(Ids({2, 1}), toIds(targets));

    machine.clear();
    // getStates succeeds on an empty machine and returns an empty list, unlike getTransitions
    // without a current state.
    EXPECT_TRUE(machine.getStates(states));
    EXPECT_EQ(Ids(), toIds(states));
}

TEST(qelStateMachineTest, ClearReleasesEverythingAndTheMachineStaysUsable)
{
    RecordingMachine machine;
    fullMachine(machine);
    machine.clear();
    EXPECT_EQ(0u, machine.getNumStates());
    EXPECT_EQ(0u, machine.getState());
    EXPECT_EQ(nullptr, machine.getStateName(3));
    EXPECT_EQ(0u, machine.getNumTransitions(3));
    // After clear, changeState fails without asking the hook, since there is no current state.
    EXPECT_FALSE(machine.changeState(1));
    EXPECT_TRUE(machine.calls.empty());

    // The same machine object is rebuilt after clear, showing the state numbers can be used again.
    fullMachine(machine);
    expectFull(machine);
    // Moves from current 1 to 3 along 1 -> 3, the first and only question the hook logs.
    EXPECT_TRUE(machine.changeState(3));
    EXPECT_EQ(std::vector<Edge>({{1, 3}}), machine.calls);
}

TEST(qelStateMachineTest, DerivedMachineIsDeletedThroughTheBase)
{
    // Owning a RecordingMachine through a base pointer relies on the virtual destructor asserted
    // at the top of this file.
    std::unique_ptr<qelStateMachine> machine(new RecordingMachine());
    fullMachine(*machine);
    // State 1 is already current, so this move uses the self-loop 1 -> 1 and asks the hook once.
    EXPECT_TRUE(machine->changeState(1));
    EXPECT_EQ(1u, static_cast<RecordingMachine&>(*machine).calls.size());
    // The reset inside the test body makes the derived machine get destroyed through the base
    // pointer while the test is still running.
    machine.reset();
}
} // namespace
