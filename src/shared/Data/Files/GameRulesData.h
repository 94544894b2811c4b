#pragma once
#include "services/serialization/Fields.h"
#include "shared/Data/Files/GuildRankEntry.h"
#include "shared/Data/Files/ScienceEntry.h"
#include "shared/Data/Files/StandardPayment.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Shared {

class IniValues;

// The global tuning values of a game ("/ini/gameplay.ini"): the reputation curve over the year,
// guild tables, standard payments, the research tree, the game and battle speeds with the step
// limit, weather zones and seasons, donations, advisor hints, the start date, migration factors,
// what a new game chooses from, difficulty factors, consumption in plague, rats and fire, the
// autosave name, the special-edition assets and the scenario tables. Texts are interned.
struct GameRulesData {
    static constexpr std::uint32_t kLayoutVersion = 9;

    static constexpr std::size_t kSpeeds = 11; // 0 paused, 1 to 5 game speeds, 6 to 10 battle speeds
    static constexpr std::size_t kZones = 5;
    static constexpr std::size_t kZoneChanges = 4;
    static constexpr std::size_t kSeasons = 4;
    static constexpr std::size_t kWeatherKinds = 11;
    static constexpr std::size_t kScenarios = 8;
    static constexpr std::uint8_t kNoScenario = 255;

    // The town sizes and town sets a new game picks from, and its emblem and avatar counts.
    struct NewGameLists {
        static constexpr std::uint32_t kLayoutVersion = 1; // 0 lacks the avatar count

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t version)
        {
            v.field(self.townSizes, self.townSets, self.emblemCount);
            v.since(version, 1, self.avatarCount, std::uint8_t{0});
        }

        std::vector<std::uint16_t> townSizes;
        std::vector<std::uint8_t> townSets;
        std::uint8_t emblemCount = 10;
        std::uint8_t avatarCount = 16;
    };

    // Every list empty and every value as the reader's default, except that every game speed
    // but the paused one is 1. The texts need the string database; made without one (the
    // start-up instance, which is always loaded before use) they are null.
    GameRulesData();

    void read(const IniValues& ini);

    // The hint at the index; 0 when there is none.
    std::uint16_t advisorHint(std::int32_t index) const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        using Serialization::CountedText;
        using Serialization::Stored;
        v.field(self.reputationOffset, self.reputationAmplitude, self.reputationPhase, self.standardPayments,
                self.guildMemberships, self.guildPrivileges, self.science, self.gameSpeeds, self.stepLimit,
                self.preSteps, self.zoneChangeDays, self.zoneIce, self.zoneStorm, self.zoneDrought,
                self.seasonWeatherMask, self.weatherKindValue, self.donationReputation, self.donationPay,
                self.donationSteps, self.donationMaxSteps, self.advisorHints, self.startYear, self.startMonth,
                self.startDay);
        v.since(version, 3, self.migrationWorkers, std::array<float, 3>{1.0f, 1.0f, 1.0f});
        v.since(version, 7, self.migrationBeggars, std::array<float, 3>{0.1f, 0.1f, 0.1f});
        v.since(version, 8, self.migrationPlagueDead, std::array<float, 3>{0.5f, 1.0f, 1.5f});
        v.field(self.newGame);
        if (version >= 2) {
            v.field(self.repFactor);
        } else {
            v.convert(self, Stored<std::array<float, 3>>{},
                      [](auto& rules, const std::array<float, 3>& factors) { rules.repFactor = thousandths(factors); });
        }
        v.since(version, 4, self.eventElq, 39.0f);
        if (version >= 1) {
            v.as(self.autosaveName, Stored<CountedText>{});
        } else {
            v.onLoad(self, [](auto& rules) { rules.autosaveName = interned(""); });
        }
        v.since(version, 8, self.ratLevels, std::array<std::uint8_t, 3>{3, 4, 5});
        v.since(version, 8, self.ratStarts, std::array<std::uint8_t, 3>{10, 30, 50});
        v.since(version, 8, self.plagueConsumption, std::uint8_t{100});
        v.since(version, 8, self.ratConsumption, std::uint8_t{100});
        v.since(version, 8, self.fireConsumption, std::uint8_t{100});
        v.since(version, 5, self.initialShip, std::uint8_t{0});
        if (version >= 6) {
            v.as(self.officeAssetSp, Stored<CountedText>{});
        } else {
            v.onLoad(self, [](auto& rules) { rules.officeAssetSp = interned(kOfficeAsset); });
        }
        if (version >= 5) {
            v.as(self.officeAsset, Stored<CountedText>{});
        } else {
            v.onLoad(self, [](auto& rules) { rules.officeAsset = interned(kOfficeAsset); });
        }
        v.since(version, 8, self.scenarioMatrix, ScenarioMatrix{});
        // 8 and 9 would name rows past the matrix: older records end the order with none.
        v.since(version, 9, self.scenarioOrder, ScenarioOrder{2, 3, 4, 5, 6, 7, kNoScenario, kNoScenario});
    }

    using ScenarioMatrix = std::array<std::array<std::uint8_t, kScenarios>, kScenarios>;
    using ScenarioOrder = std::array<std::uint8_t, kScenarios>;

    std::array<float, 4> reputationOffset = {};
    std::array<float, 4> reputationAmplitude = {};
    std::array<float, 4> reputationPhase = {};
    std::vector<StandardPayment> standardPayments;
    std::vector<GuildRankEntry> guildMemberships;
    std::vector<GuildRankEntry> guildPrivileges;
    std::vector<ScienceEntry> science;
    std::array<std::uint32_t, kSpeeds> gameSpeeds; // steps a second (battle speeds: tenths of the battle's rate)
    std::uint32_t stepLimit = 50;                  // the most steps owed at once
    std::uint32_t preSteps = 23040;                // steps simulated before a new game starts
    std::array<std::array<std::uint16_t, kZoneChanges>, kZones> zoneChangeDays; // strictly increasing per zone
    std::array<std::uint16_t, kZones> zoneIce = {};                             // 0 to 1000
    std::array<std::uint16_t, kZones> zoneStorm = {};
    std::array<std::uint16_t, kZones> zoneDrought = {};
    std::array<std::uint16_t, kSeasons> seasonWeatherMask = {}; // bit k: weather kind k
    std::array<std::uint8_t, kWeatherKinds> weatherKindValue;
    std::uint8_t donationReputation = 10; // thousandths
    std::uint8_t donationPay = 10;
    std::uint8_t donationSteps = 2;
    std::uint8_t donationMaxSteps = 20;
    std::vector<std::uint16_t> advisorHints; // strictly increasing, 1 to 255
    std::uint16_t startYear = 1350;
    std::uint8_t startMonth = 4; // 1 to 12
    std::uint8_t startDay = 1;   // 1 to 31
    std::array<float, 3> migrationWorkers = {1.0f, 1.0f, 1.0f};
    std::array<float, 3> migrationBeggars = {0.1f, 0.1f, 0.1f};
    std::array<float, 3> migrationPlagueDead = {1.0f, 1.0f, 1.0f};
    NewGameLists newGame;
    std::array<std::int32_t, 3> repFactor = {1000, 1000, 1000}; // thousandths
    float eventElq = 39.0f;
    const char* autosaveName;
    std::array<std::uint8_t, 3> ratLevels = {}; // 0 to 8
    std::array<std::uint8_t, 3> ratStarts = {}; // 0 to 98, or 100
    std::uint8_t plagueConsumption = 100;
    std::uint8_t ratConsumption = 100;
    std::uint8_t fireConsumption = 100;
    std::uint8_t initialShip = 0;
    const char* officeAssetSp;
    const char* officeAsset;
    ScenarioMatrix scenarioMatrix = {};
    ScenarioOrder scenarioOrder; // scenario numbers 2 to 7 without repeats, then none

private:
    static constexpr const char* kOfficeAsset = "office";

    void readScience(const IniValues& ini);
    void readWeather(const IniValues& ini);
    void readNewGame(const IniValues& ini);
    void readScenarios(const IniValues& ini);

    static const char* interned(const char* text);
    static std::array<std::int32_t, 3> thousandths(const std::array<float, 3>& factors);
};

} // namespace Shared
