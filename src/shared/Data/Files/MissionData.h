#pragma once
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Shared {

class IniValues;

// One kind of mission ("/ini/missions.ini", sections "Mission%d"): the names of the logic, setup
// and text that carry it out, where it is offered, how long it shows and runs, how many may run
// at once and the rank it asks for. Names are interned.
struct MissionData {
    enum Category : std::uint32_t {
        kTavern = 0,
        kTownHall = 1,
        kGuild = 2,
        kSovereign = 3,
        kCampaign = 4,
        kTreasure = 5,
        kNoCategory = 6,
    };
    static const std::array<const char*, kNoCategory> kCategoryWords;

    // The whole table in section order, stopping at the first section that is absent or has no
    // "Name".
    static void readAll(std::vector<MissionData>& missions, const IniValues& ini);
    // The category of a word, compared case-sensitively; kNoCategory when it names none.
    static std::uint32_t categoryOf(const char* word);
    // The key of a name in the mission index: the type-name hash of its bytes.
    static std::uint32_t hashName(const char* name);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        using Serialization::CountedText;
        using Serialization::Stored;
        v.as(self.name, Stored<CountedText>{});
        v.field(self.nameKey, self.category);
        v.as(self.logic, Stored<CountedText>{});
        v.as(self.setup, Stored<CountedText>{});
        v.as(self.text, Stored<CountedText>{});
        v.field(self.displayDuration, self.missionDuration, self.idleTime, self.maxCount, self.minRank);
    }

    const char* name = nullptr;
    std::uint32_t nameKey = 0;
    std::uint32_t category = kNoCategory;
    const char* logic = nullptr;
    const char* setup = nullptr;
    const char* text = nullptr;
    std::uint32_t displayDuration = 1;
    std::uint32_t missionDuration = 1;
    std::uint32_t idleTime = 1;
    std::uint32_t maxCount = 1;
    std::uint32_t minRank = 0;
};

} // namespace Shared
