#pragma once
#include "services/serialization/Fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Shared {

class IniValues;

// A dated event of the world's history.
struct ChronicleEntry {
    static constexpr std::uint32_t kLayoutVersion = 1; // 0 lacks the video flag
    static constexpr std::uint8_t kNoAction = 255;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.as(self.text, Serialization::Stored<Serialization::TerminatedText>{});
        v.field(self.date, self.campaignMask, self.action, self.info);
        v.since(version, 1, self.video, std::uint8_t{0});
    }

    std::string text;
    std::uint32_t date = 0;         // simulation steps, 256 a day
    std::uint16_t campaignMask = 0; // bit k: campaign k
    std::uint8_t action = kNoAction;
    std::uint8_t info = 0;
    std::uint8_t video = 0;
};

// The history entries ("/ini/history.ini"), sorted by date; entries of one date keep the file's order.
struct ChronicleData {
    static constexpr std::uint32_t kLayoutVersion = 0;

    // Drops an entry whose month is not 1 to 12 or whose day is 0, with a report.
    void read(const IniValues& ini);

    // Steps from the start of year 0 to the day (years of 365 days); none for an impossible date.
    static std::optional<std::uint32_t> dateSteps(std::uint32_t day, std::uint32_t month, std::uint32_t year);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.entries);
    }

    std::vector<ChronicleEntry> entries;
};

} // namespace Shared
