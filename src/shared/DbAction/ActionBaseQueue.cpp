/*
 * Keeps actions as a singly linked chain through their own m_next, and turns that chain into bytes
 * and back. Each pass that executes, filters or drops actions first detaches the chain from m_head
 * and m_tail, then unlinks one action at a time, so code called from an action or a filter finds a
 * consistent queue to append to. The queue's reference is given up right after an action is
 * executed or dropped. Incoming bytes are built into a separate chain by read and joined to the
 * queue only by deserialize or deserializePeer.
 */
#include "shared/DbAction/ActionBaseQueue.h"

#include "core/Report.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"

#include <optional>

namespace Shared {

namespace {

template <class T>
constexpr const char* deserializeFunction();
template <>
constexpr const char* deserializeFunction<Sv2ClActionType>()
{
    return "Shared::ActionBaseQueue<enum Shared::Sv2ClActionType>::deserialize";
}
template <>
constexpr const char* deserializeFunction<Cl2SvActionType>()
{
    return "Shared::ActionBaseQueue<enum Shared::Cl2SvActionType>::deserialize";
}

} // namespace

template <class T>
ActionBaseQueue<T>::~ActionBaseQueue()
{
    clear();
}

// A plain queue knows no types, so read on it ends at the first type byte; a queue that is to
// deserialize overrides this.
template <class T>
typename ActionBaseQueue<T>::Action* ActionBaseQueue<T>::create(std::uint32_t)
{
    return nullptr;
}

template <class T>
void ActionBaseQueue<T>::append(Action* action)
{
    if (action == nullptr) {
        return;
    }
    if (m_head == nullptr) {
        m_head = action;
    } else {
        // The action's own append walks to the real end, so this also holds when m_tail still
        // points at the head of a joined chain.
        m_tail->append(action);
    }
    m_tail = action;
}

template <class T>
void ActionBaseQueue<T>::executeAll(ActionContext& context)
{
    Action* action = m_head;
    m_head = nullptr;
    m_tail = nullptr;
    while (action != nullptr) {
        // Taken before execute, since dropping the reference may destroy the action.
        Action* next = action->m_next;
        action->m_next = nullptr;
        action->execute(context);
        action->removeReference();
        action = next;
    }
}

template <class T>
void ActionBaseQueue<T>::executeAdmitted(ActionContext& context, const std::function<bool(const Action&)>& admit)
{
    Action* action = m_head;
    m_head = nullptr;
    m_tail = nullptr;
    Action* keptHead = nullptr;
    Action* keptTail = nullptr;
    while (action != nullptr) {
        Action* next = action->m_next;
        action->m_next = nullptr;
        if (admit(*action)) {
            action->execute(context);
            action->removeReference();
        } else if (keptHead == nullptr) {
            keptHead = keptTail = action;
        } else {
            keptTail->m_next = action;
            keptTail = action;
        }
        action = next;
    }
    if (keptHead != nullptr) {
        // Kept actions go in front of what was appended during the pass: with A and C kept and D
        // appended, the chain becomes A, C, D and m_tail stays at D. Only when nothing was
        // appended does m_tail move to the last kept action.
        keptTail->m_next = m_head;
        m_head = keptHead;
        if (m_tail == nullptr) {
            m_tail = keptTail;
        }
    }
}

template <class T>
void ActionBaseQueue<T>::serialize(Translation& translation, std::vector<std::uint8_t>& stream) const
{
    ActionWriter out(stream);
    for (const Action* action = m_head; action != nullptr; action = action->m_next) {
        out.u8(action->typeByte());
        action->write(translation, out);
    }
}

template <class T>
void ActionBaseQueue<T>::deserialize(std::span<const std::uint8_t> stream, Translation& translation)
{
    Action* head = nullptr;
    Action* tail = nullptr;
    read(stream, translation, false, std::numeric_limits<std::size_t>::max(), head, tail);
    append(head);
    if (head != nullptr) {
        // append left m_tail at the first action of the chain; moving it to the last spares later
        // appends the walk.
        m_tail = tail;
    }
}

template <class T>
ActionStreamResult ActionBaseQueue<T>::deserializePeer(std::span<const std::uint8_t> stream, Translation& translation,
                                                       std::size_t maxActions)
{
    Action* head = nullptr;
    Action* tail = nullptr;
    const ActionStreamResult result = read(stream, translation, true, maxActions, head, tail);
    if (!result.ok()) {
        // The partly read chain, including an action that failed while being read, was never
        // joined, so it is released here.
        release(head);
        return result;
    }
    append(head);
    if (head != nullptr) {
        m_tail = tail;
    }
    return result;
}

template <class T>
ActionStreamResult ActionBaseQueue<T>::read(std::span<const std::uint8_t> stream, Translation& translation,
                                            bool checked, std::size_t maxActions, Action*& head, Action*& tail)
{
    // The server's and the own client's streams are the game's own data: one cut inside an
    // action ends in the reader's fatal report rather than letting the cut action run on with
    // what it lacks. A peer's stream is refused whole instead.
    ActionReader reader(stream, checked ? Serialization::ReadMode::Checked : Serialization::ReadMode::Fatal);
    std::optional<Translation::Tentative> tentative;
    // Ids entered while a peer's stream is read stay provisional; a return before keep below lets
    // them go.
    if (checked) {
        tentative.emplace(translation);
    }
    std::size_t count = 0;
    while (reader.remaining() > 0) {
        const std::uint64_t start = reader.offset();
        const std::uint8_t type = reader.u8();
        // Checked before create, so with a limit of 2 the third type byte is refused without an
        // action being made for it.
        if (++count > maxActions) {
            return ActionStreamResult(ActionStreamError::TooManyActions, type, start);
        }
        Action* action = checked && !peerMaySend(type) ? nullptr : create(type);
        if (action == nullptr) {
            if (!checked) {
                CORE_ERROR(kErrorCode, deserializeFunction<T>(), "m_Creators[%u] == HK_NULL", static_cast<unsigned>(type));
            }
            return ActionStreamResult(ActionStreamError::UnknownType, type, start);
        }
        // Linked before it is read, so that an action failing halfway is still reached by the
        // caller's release.
        if (head == nullptr) {
            head = action;
        } else {
            tail->m_next = action;
        }
        tail = action;
        action->read(translation, reader);
        if (reader.failed()) {
            return ActionStreamResult(reader.error(), type, reader.offset());
        }
    }
    if (tentative) {
        tentative->keep();
    }
    return {};
}

template <class T>
void ActionBaseQueue<T>::clear()
{
    Action* head = m_head;
    m_head = nullptr;
    m_tail = nullptr;
    release(head);
}

template <class T>
void ActionBaseQueue<T>::discard(const std::function<bool(const Action&)>& which)
{
    Action* action = m_head;
    m_head = nullptr;
    m_tail = nullptr;
    while (action != nullptr) {
        Action* next = action->m_next;
        action->m_next = nullptr;
        if (which(*action)) {
            action->removeReference();
        } else {
            append(action);
        }
        action = next;
    }
}

template <class T>
std::size_t ActionBaseQueue<T>::size() const
{
    std::size_t count = 0;
    for (const Action* action = m_head; action != nullptr; action = action->m_next) {
        ++count;
    }
    return count;
}

template <class T>
void ActionBaseQueue<T>::release(Action* head)
{
    while (head != nullptr) {
        Action* next = head->m_next;
        head->m_next = nullptr;
        head->removeReference();
        head = next;
    }
}

// The member bodies are defined here and the header declares both instantiations extern, so a
// queue over another action type needs its own line.
template class ActionBaseQueue<Sv2ClActionType>;
template class ActionBaseQueue<Cl2SvActionType>;

} // namespace Shared
