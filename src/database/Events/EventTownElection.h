/*
 * Stores a town election as plain values behind the event head: four candidates, one more byte for
 * each, and a mayor id. It holds no counted references, so the constructor can stay inline.
 */
#pragma once
#include "database/Events/Event.h"

#include <array>
#include <cstdint>

namespace Database {

// A town's mayor election, due once a year; the creator fills the four candidates.
class EventTownElection : public Record<EventTownElection, Event> {
public:
    static constexpr const char* kTypeName = "EventTownElection";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 2;
    static constexpr std::size_t kCandidateCount = 4;

    struct Candidate {
        std::uint8_t firstByte = 0;
        std::uint8_t secondByte = 0;
        std::uint8_t region = 0;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.firstByte, self.secondByte, self.region);
        }

        bool operator==(const Candidate&) const = default;
    };

    EventTownElection() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        // The order is part of the saved layout: all candidates come first, then all their further
        // bytes, so a candidate's values are not stored side by side.
        v.field(self.candidates, self.candidateBytes, self.mayorId);
    }

    std::array<Candidate, kCandidateCount> candidates = {};
    std::array<std::uint8_t, kCandidateCount> candidateBytes = {}; // one further byte per candidate
    std::uint8_t mayorId = 0;
};

} // namespace Database
