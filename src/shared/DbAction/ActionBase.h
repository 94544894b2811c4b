#pragma once
#include "core/ReferencedObject.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "shared/DbAction/Sv2ClActionType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Database {
class Data;
}

namespace Shared {

class ActionContext;
class ActionReader;
class ActionWriter;
class Translation;
template <class T>
class ActionBaseQueue;

// One change of the game database (or one request) as it travels: the same class is applied on
// the server and, read from the stream, on every client. T is Sv2ClActionType or
// Cl2SvActionType. Counted without locked instructions: an action belongs to one thread.
template <class T>
class ActionBase : public Core::ReferencedObjectUnchecked {
public:
    using Type = T;

    T type() const { return m_type; }
    // Only the low 8 bits of the type travel.
    std::uint8_t typeByte() const { return static_cast<std::uint8_t>(m_type); }
    ActionBase* next() const { return m_next; }

    // Applies the action to the local database of the side whose context it is handed.
    virtual void execute(ActionContext& context) = 0;
    // Appends the fields to the stream (the type byte is the queue's).
    virtual void write(Translation& translation, ActionWriter& out) const = 0;
    virtual void read(Translation& translation, ActionReader& in) = 0;
    // True for actions that create records or must be in force before the actions queued after
    // them: the server's send queue (and the tests' double of it) executes them when they are
    // queued. A class states it once as kExecuteAtOnce; FieldAction answers from it, and no
    // server, client or test form of the class answers otherwise.
    virtual bool executeAtOnce() const { return false; }
    // The records the action holds, in the order of its fields.
    virtual void collectReferences(std::vector<Database::Data*>&) const {}
    // Its fields in a readable form, for reports and failing tests.
    virtual std::string describe() const { return {}; }

    // Links the action behind the real end of the chain that starts here; no reference taken.
    void append(ActionBase* action)
    {
        ActionBase* last = this;
        while (last->m_next != nullptr) {
            last = last->m_next;
        }
        last->m_next = action;
    }

protected:
    explicit ActionBase(T type) : m_type(type) {}
    ~ActionBase() override = default;

private:
    friend class ActionBaseQueue<T>;

    T m_type;
    ActionBase* m_next = nullptr; // holds no reference
};

// Whether an action class executes when it is queued: its kExecuteAtOnce, false without one. The
// action tables and FieldAction::executeAtOnce read it here.
template <class A>
constexpr bool executesAtOnceOf()
{
    if constexpr (requires { A::kExecuteAtOnce; }) {
        return A::kExecuteAtOnce;
    } else {
        return false;
    }
}

using Sv2ClAction = ActionBase<Sv2ClActionType>;
using Cl2SvAction = ActionBase<Cl2SvActionType>;

} // namespace Shared
