#pragma once
// A small finite-state machine. States are numbers the caller chooses, each with an optional name
// and an ordered list of the states it may change to. The state changes only along such a
// transition, and only when the virtual onTransition, which a derived class may override, does not
// veto it. The machine keeps no history, runs no actions of its own and takes no lock: one thread
// at a time.
//
// Invariants: state numbers are unique; every transition leads to a state of the same machine, and
// a state lists a target at most once (it may list itself); the current state, when there is one,
// is a state of the machine. States and transitions keep the order they were added in and are
// found by linear search, without an index.
//
// onTransition may change the machine, remove states or clear it: changeState keeps the states by
// number across the call and looks the target up again afterwards.
//
// Refusals show as false, null or 0; lists passed in are left untouched when an operation fails.
// Nothing throws on its own.

#include "qelListUInt32.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelStateMachine
{
public:
    // No states and no current state.
    qelStateMachine();
    // An empty machine as above: nothing of other is copied.
    qelStateMachine(const qelStateMachine& other);
    // A deep copy of other's states, names, transitions and current state (by number); the two
    // machines stay independent. Self-assignment changes nothing.
    qelStateMachine& operator=(const qelStateMachine& other);
    // clear(), then releases the implementation.
    virtual ~qelStateMachine();

    // Releases every state with its name and transitions; afterwards there is no current state.
    void clear();
    // As addState(id, nullptr).
    bool addState(uint32 id);
    // Appends a state without transitions, named name (empty when null); false, with the existing
    // state's name kept, when the number is taken. The current state does not change.
    bool addState(uint32 id, const char* name);
    // Removes every transition to the state, drops it as current state, then releases it; false
    // when there is no such state.
    bool removeState(uint32 id);
    uint32 getNumStates() const;
    // Replaces the list's content with every state's number in the order added; always true.
    bool getStates(qelListUInt32& states) const;
    // The stored name, valid until the name changes or the state goes; empty when the state was
    // added without a name; null when there is no such state.
    const char* getStateName(uint32 id) const;
    // Replaces the name (null is the empty text); nothing happens when there is no such state.
    void setStateName(uint32 id, const char* name);
    // Makes the state current without a transition check or a call of onTransition, at any time;
    // false when there is no such state.
    bool setInitState(uint32 id);
    // The current state's number; 0 when there is none, so 0 is also state 0.
    uint32 getState() const;
    // As getTransitions(getState(), transitions); false, list untouched, without a current state.
    bool getTransitions(qelListUInt32& transitions) const;
    // Replaces the list's content with the state's targets in the order added; false, list
    // untouched, when there is no such state.
    bool getTransitions(uint32 id, qelListUInt32& transitions) const;
    // 0 when there is no such state.
    uint64 getNumTransitions(uint32 id) const;
    // Appends to as a target of from; false when either state is missing or the transition exists.
    bool addTransition(uint32 from, uint32 to);
    // False when from is missing or has no transition to to; the other transitions keep their order.
    bool removeTransition(uint32 from, uint32 to);
    // Removes all of the state's transitions; false when there is no such state.
    bool removeTransitionsFrom(uint32 id);
    // Removes every transition to id from every state, keeping the order of the rest; always true,
    // also for a missing state.
    bool removeTransitionsTo(uint32 id);
    // False without a current state, for a missing state or without a transition from the current
    // state to to (also when to is the current state); onTransition is not asked then. Otherwise
    // asks onTransition once and, when it allows and to still exists afterwards, makes to current
    // and returns true. A veto leaves the current state as it was; an exception from the hook
    // passes to the caller.
    bool changeState(uint32 to);

    // The veto hook, called by changeState before the current state changes, with allow true. This
    // one does nothing, which allows every transition.
    virtual void onTransition(uint32 from, uint32 to, bool& allow);

private:
    class Impl;
    struct STATE_DATA;

    // The "not found" results of the two position searches below.
    static constexpr uint64 INVALID_STATE_INDEX = MAX_UINT64;
    static constexpr uint64 INVALID_TRANSITION_INDEX = MAX_UINT64;

    // The state's position in the order added, or INVALID_STATE_INDEX.
    uint64 findStateIndex(uint32 id) const;
    // The position of to among from's transitions, or INVALID_TRANSITION_INDEX (also when from is
    // missing).
    uint64 findTransitionIndex(uint32 from, uint32 to) const;

    Impl* mImpl; // owned, never null
};
} // namespace QELLIB
