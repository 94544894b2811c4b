#pragma once
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/ActionStreamResult.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace Shared {

class ActionContext;
class Translation;

// An ordered queue of actions, and the action stream: its byte form, each action's type byte
// followed by its fields, with no header, count or terminator. The queue holds one reference
// on each action it contains.
template <class T>
class ActionBaseQueue {
public:
    using Action = ActionBase<T>;
    static constexpr std::uint32_t kErrorCode = 10005;

    ActionBaseQueue() = default;
    virtual ~ActionBaseQueue();
    ActionBaseQueue(const ActionBaseQueue&) = delete;
    ActionBaseQueue& operator=(const ActionBaseQueue&) = delete;

    // A new action of the number (count 1), or null when the queue has no creator for it. Send
    // queues never read and have none.
    virtual Action* create(std::uint32_t type);
    // Whether a peer's stream may carry the number; a queue built on an action table answers
    // from its rows.
    virtual bool peerMaySend(std::uint32_t) const { return true; }

    // Links the action at the end and takes over the caller's reference; null is ignored.
    void append(Action* action);
    // Executes every action in order in the context and releases it; actions appended meanwhile
    // stay queued.
    void executeAll(ActionContext& context);
    // Executes in order every action the filter lets through and releases it; the others stay
    // queued in their order, ahead of actions appended meanwhile.
    void executeAdmitted(ActionContext& context, const std::function<bool(const Action&)>& admit);
    // Appends the type byte and fields of every action, head to tail; the queue stays as it is.
    void serialize(Translation& translation, std::vector<std::uint8_t>& stream) const;
    // Reads an own stream (the server's, or the own client's): every action is created, read
    // and appended in stream order. A number without a creator, or a stream that ends inside an
    // action, is a fatal report.
    void deserialize(std::span<const std::uint8_t> stream, Translation& translation);
    // Reads a peer's stream checked: a damaged one, or one of more than maxActions actions, is
    // refused whole with its reason, nothing of it is queued and the Translation is as it was.
    [[nodiscard]] ActionStreamResult deserializePeer(std::span<const std::uint8_t> stream, Translation& translation,
                                                     std::size_t maxActions = std::numeric_limits<std::size_t>::max());
    // Releases every action without executing it.
    void clear();
    // Releases without executing every action the filter names, in order; the rest keep theirs.
    void discard(const std::function<bool(const Action&)>& which);

    Action* head() const { return m_head; }
    bool empty() const { return m_head == nullptr; }
    std::size_t size() const;

private:
    // Reads into a list of its own; the caller appends it.
    ActionStreamResult read(std::span<const std::uint8_t> stream, Translation& translation, bool checked,
                            std::size_t maxActions, Action*& head, Action*& tail);
    static void release(Action* head);

    Action* m_head = nullptr;
    Action* m_tail = nullptr;
};

using Sv2ClActionQueue = ActionBaseQueue<Sv2ClActionType>;
using Cl2SvActionQueue = ActionBaseQueue<Cl2SvActionType>;

extern template class ActionBaseQueue<Sv2ClActionType>;
extern template class ActionBaseQueue<Cl2SvActionType>;

} // namespace Shared
