#pragma once
// A kit event notification: the interned path of the event it is about (compare by pointer).
#include "sound/Message.h"

namespace Sound {

class EventMsg : public Message {
public:
    // The event has finished (id 516).
    static constexpr std::uint32_t kEnded = kEventFinished;

    EventMsg(std::uint32_t subType, const char* path) : Message(subType), m_path(path) {}

    const char* path() const { return m_path; }

private:
    const char* m_path;
};

} // namespace Sound
