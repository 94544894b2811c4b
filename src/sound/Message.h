#pragma once
// A notification of the sound service on its queue "Sound": the id is (sub-type << 8) | 4.
#include "core/Messaging/Message.h"

#include <cstdint>

namespace Sound {

class Message : public Core::Message {
public:
    static constexpr std::uint32_t kTypeByte = 4;

    // Sub-types: kit event callbacks 1..9, music callbacks 10..13, channel callbacks 19..22,
    // resource progress 25..26.
    static constexpr std::uint32_t kEventStarted = 1;
    static constexpr std::uint32_t kEventFinished = 2;
    static constexpr std::uint32_t kEventStolen = 3;
    static constexpr std::uint32_t kSoundStarted = 4;
    static constexpr std::uint32_t kSoundEnded = 5;
    static constexpr std::uint32_t kSoundCreated = 6;
    static constexpr std::uint32_t kSoundReleased = 7;
    static constexpr std::uint32_t kSoundInfo = 8;
    static constexpr std::uint32_t kEventNet = 9;
    static constexpr std::uint32_t kSegmentStart = 10;
    static constexpr std::uint32_t kSegmentEnd = 11;
    static constexpr std::uint32_t kMusicReset = 12;
    static constexpr std::uint32_t kMusicPaused = 13;
    static constexpr std::uint32_t kChannelFirst = 19; // channel callback types 0..3 are 19..22
    static constexpr std::uint32_t kResourceAccepted = 25;
    static constexpr std::uint32_t kProjectLoaded = 26;

    static constexpr std::uint32_t idOf(std::uint32_t subType) { return ((subType & 0xFFu) << 8) | kTypeByte; }

    explicit Message(std::uint32_t subType) : Core::Message(idOf(subType)) {}

    std::uint32_t subType() const { return (id() >> 8) & 0xFFu; }
};

} // namespace Sound
