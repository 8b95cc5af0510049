/*
 * Keeps the state machine behind a private Impl that owns each state record through a unique_ptr,
 * so erasing or clearing a record frees it with its name and transition list. Transitions and the
 * current state are raw pointers into those records. That is why removeState strips transitions to
 * a state before erasing it, and why copying rebuilds every pointer through a map. Most operations
 * start with findStateIndex, a linear search by number, and act on the position it returns.
 */
#include "qelStateMachine.h"

#include "qelString.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace QELLIB
{
// A record's address stays fixed while it exists, because the vector holds pointers to records
// rather than records, so other records can point at it.
struct qelStateMachine::STATE_DATA
{
    explicit STATE_DATA(uint32 number) : id(number), name(), transitions() {}

    uint32 id;
    qelString name;
    // Targets in the order added, each at most once; they belong to the same machine.
    std::vector<STATE_DATA*> transitions;
};

class qelStateMachine::Impl
{
public:
    Impl() : current(nullptr), states() {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    virtual ~Impl() = default;

    // A copy of other with its own records; transitions and the current state are rebuilt to point
    // into the copy.
    static std::unique_ptr<Impl> copyOf(const Impl& other)
    {
        std::unique_ptr<Impl> copy(new Impl());
        copy->states.reserve(other.states.size());
        // Maps each record of other to its new counterpart. The first pass creates all records
        // before any transition is copied, because a target may lie ahead, behind or be the state
        // itself.
        std::unordered_map<const STATE_DATA*, STATE_DATA*> counterpart;
        counterpart.reserve(other.states.size());
        for (const std::unique_ptr<STATE_DATA>& state : other.states)
        {
            std::unique_ptr<STATE_DATA> added(new STATE_DATA(state->id));
            added->name = state->name;
            counterpart.emplace(state.get(), added.get());
            copy->states.push_back(std::move(added));
        }
        // Example: states 1 and 2 with transitions 1->2 and 2->2 become copies 1' and 2' in the
        // first pass, then get targets 2' and 2' here. Positions match because both vectors were
        // filled in the same order.
        for (std::size_t i = 0; i < other.states.size(); ++i)
        {
            const std::vector<STATE_DATA*>& targets = other.states[i]->transitions;
            std::vector<STATE_DATA*>& copied = copy->states[i]->transitions;
            copied.reserve(targets.size());
            for (const STATE_DATA* target : targets)
            {
                // at() finds every target, since transitions lead only to states of the same
                // machine.
                copied.push_back(counterpart.at(target));
            }
        }
        if (other.current != nullptr)
        {
            copy->current = counterpart.at(other.current);
        }
        return copy;
    }

    STATE_DATA* current;                             // one of states, or null
    std::vector<std::unique_ptr<STATE_DATA>> states; // in the order added
};

qelStateMachine::qelStateMachine() : mImpl(new Impl())
{
}

qelStateMachine::qelStateMachine(const qelStateMachine& /*other*/) : mImpl(new Impl())
{
}

qelStateMachine& qelStateMachine::operator=(const qelStateMachine& other)
{
    if (this != &other)
    {
        // Built aside first: running out of memory leaves this machine as it was.
        Impl* copy = Impl::copyOf(*other.mImpl).release();
        clear();
        delete mImpl;
        mImpl = copy;
    }
    return *this;
}

qelStateMachine::~qelStateMachine()
{
    clear();
    delete mImpl;
}

void qelStateMachine::clear()
{
    mImpl->current = nullptr;
    mImpl->states.clear();
}

bool qelStateMachine::addState(uint32 id)
{
    return addState(id, nullptr);
}

bool qelStateMachine::addState(uint32 id, const char* name)
{
    // Refusing a taken number keeps numbers unique, which every lookup relies on: findStateIndex
    // returns only the first match.
    if (findStateIndex(id) != INVALID_STATE_INDEX)
    {
        return false;
    }
    std::unique_ptr<STATE_DATA> state(new STATE_DATA(id));
    state->name = name;
    mImpl->states.push_back(std::move(state));
    return true;
}

bool qelStateMachine::removeState(uint32 id)
{
    const uint64 index = findStateIndex(id);
    if (index == INVALID_STATE_INDEX)
    {
        return false;
    }
    // Transitions to the state go first, while its record still exists, so no record is left
    // pointing at freed memory. index stays valid because this touches only transition lists.
    removeTransitionsTo(id);
    std::vector<std::unique_ptr<STATE_DATA>>& states = mImpl->states;
    if (mImpl->current == states[index].get())
    {
        mImpl->current = nullptr;
    }
    // Erasing destroys the record. Later states move down one position, so positions from earlier
    // lookups become stale.
    states.erase(states.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

uint32 qelStateMachine::getNumStates() const
{
    return static_cast<uint32>(mImpl->states.size());
}

bool qelStateMachine::getStates(qelListUInt32& states) const
{
    states.clear();
    for (const std::unique_ptr<STATE_DATA>& state : mImpl->states)
    {
        states.add(state->id);
    }
    return true;
}

const char* qelStateMachine::getStateName(uint32 id) const
{
    const uint64 index = findStateIndex(id);
    if (index == INVALID_STATE_INDEX)
    {
        return nullptr;
    }
    return mImpl->states[index]->name.c_str();
}

void qelStateMachine::setStateName(uint32 id, const char* name)
{
    const uint64 index = findStateIndex(id);
    if (index != INVALID_STATE_INDEX)
    {
        mImpl->states[index]->name = name;
    }
}

bool qelStateMachine::setInitState(uint32 id)
{
    const uint64 index = findStateIndex(id);
    if (index == INVALID_STATE_INDEX)
    {
        return false;
    }
    mImpl->current = mImpl->states[index].get();
    return true;
}

uint32 qelStateMachine::getState() const
{
    return mImpl->current == nullptr ? 0 : mImpl->current->id;
}

bool qelStateMachine::getTransitions(qelListUInt32& transitions) const
{
    if (mImpl->current == nullptr)
    {
        return false;
    }
    return getTransitions(mImpl->current->id, transitions);
}

bool qelStateMachine::getTransitions(uint32 id, qelListUInt32& transitions) const
{
    const uint64 index = findStateIndex(id);
    if (index == INVALID_STATE_INDEX)
    {
        return false;
    }
    // The list is cleared only after the lookup succeeds, so a failed call leaves the caller's
    // list as it was.
    transitions.clear();
    for (const STATE_DATA* target : mImpl->states[index]->transitions)
    {
        transitions.add(target->id);
    }
    return true;
}

uint64 qelStateMachine::getNumTransitions(uint32 id) const
{
    const uint64 index = findStateIndex(id);
    return index == INVALID_STATE_INDEX ? 0 : mImpl->states[index]->transitions.size();
}

bool qelStateMachine::addTransition(uint32 from, uint32 to)
{
    const uint64 fromIndex = findStateIndex(from);
    const uint64 toIndex = findStateIndex(to);
    // Both ends must exist, and the duplicate check keeps each target listed at most once; from
    // equal to to is accepted as a self-transition.
    if (fromIndex == INVALID_STATE_INDEX || toIndex == INVALID_STATE_INDEX ||
        findTransitionIndex(from, to) != INVALID_TRANSITION_INDEX)
    {
        return false;
    }
    mImpl->states[fromIndex]->transitions.push_back(mImpl->states[toIndex].get());
    return true;
}

bool qelStateMachine::removeTransition(uint32 from, uint32 to)
{
    const uint64 position = findTransitionIndex(from, to);
    if (position == INVALID_TRANSITION_INDEX)
    {
        return false;
    }
    // A transition was found, so from exists and this lookup cannot fail.
    std::vector<STATE_DATA*>& transitions = mImpl->states[findStateIndex(from)]->transitions;
    transitions.erase(transitions.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

bool qelStateMachine::removeTransitionsFrom(uint32 id)
{
    const uint64 index = findStateIndex(id);
    if (index == INVALID_STATE_INDEX)
    {
        return false;
    }
    mImpl->states[index]->transitions.clear();
    return true;
}

bool qelStateMachine::removeTransitionsTo(uint32 id)
{
    // Matching by number equals matching by record, since numbers are unique; a missing id simply
    // matches nothing.
    for (const std::unique_ptr<STATE_DATA>& state : mImpl->states)
    {
        std::vector<STATE_DATA*>& transitions = state->transitions;
        // std::remove_if keeps the order of what stays.
        transitions.erase(std::remove_if(transitions.begin(), transitions.end(),
                                         [id](const STATE_DATA* target) { return target->id == id; }),
                          transitions.end());
    }
    return true;
}

bool qelStateMachine::changeState(uint32 to)
{
    // Checks that need no hook come first, so a missing current state, target or transition never
    // reaches onTransition.
    if (mImpl->current == nullptr || findStateIndex(to) == INVALID_STATE_INDEX)
    {
        return false;
    }
    const uint32 from = mImpl->current->id;
    if (findTransitionIndex(from, to) == INVALID_TRANSITION_INDEX)
    {
        return false;
    }
    // allow starts true, so an override that leaves it alone permits the change.
    bool allow = true;
    onTransition(from, to, allow);
    if (!allow)
    {
        return false;
    }
    // The hook may have removed states, cleared the machine or assigned another one to it: nothing
    // found before the call is trusted after it.
    const uint64 index = findStateIndex(to);
    // If the hook removed the target, the change fails and the current state is whatever the hook
    // left, possibly none.
    if (index == INVALID_STATE_INDEX)
    {
        return false;
    }
    mImpl->current = mImpl->states[index].get();
    return true;
}

void qelStateMachine::onTransition(uint32 /*from*/, uint32 /*to*/, bool& /*allow*/)
{
}

// A found position is always below the vector's size, so it can never equal INVALID_STATE_INDEX,
// the largest uint64.
uint64 qelStateMachine::findStateIndex(uint32 id) const
{
    const std::vector<std::unique_ptr<STATE_DATA>>& states = mImpl->states;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        if (states[i]->id == id)
        {
            return i;
        }
    }
    return INVALID_STATE_INDEX;
}

// Targets are matched by number; since a state lists a target at most once, the first match is the
// only one.
uint64 qelStateMachine::findTransitionIndex(uint32 from, uint32 to) const
{
    const uint64 index = findStateIndex(from);
    if (index == INVALID_STATE_INDEX)
    {
        return INVALID_TRANSITION_INDEX;
    }
    const std::vector<STATE_DATA*>& transitions = mImpl->states[index]->transitions;
    for (std::size_t i = 0; i < transitions.size(); ++i)
    {
        if (transitions[i]->id == to)
        {
            return i;
        }
    }
    return INVALID_TRANSITION_INDEX;
}
} // namespace QELLIB
