#pragma once
// A piece of world work due at a world step, once or periodically: the runtime side of daily
// town updates, monthly world updates, stored town and world events, the convoy and trek AI and
// ship construction. Events are never saved; the world's stored event records and flags rebuild
// them after loading.
#include <cstdint>

namespace Server {

class ServerData;

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    virtual ~Event() = default;

    // The event kind number (1 to 44).
    virtual std::uint32_t kind() const = 0;
    // The world step at which the event is due.
    virtual std::uint32_t dueStep() const = 0;
    // Does the event's work and returns the next due step, which the event keeps; 0 when it has
    // finished.
    virtual std::uint32_t execute(ServerData& server) = 0;
    // Moves the event to another due step without running it.
    virtual void setDueStep(std::uint32_t step) = 0;
};

} // namespace Server
