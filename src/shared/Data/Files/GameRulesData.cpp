/*
 * Turns a parsed ini into the global rules of a game. The constructor sets starting values, and
 * read() then replaces them section by section, handing the research, weather, new-game and
 * scenario parts to helpers. Lists of open length are numbered keys that stop at the first
 * unusable entry, so a gap hides what follows it. Numbers are narrowed, clamped or reordered here,
 * before other code uses them as indexes or shares. Reading needs the string database, because the
 * texts are interned in it.
 */
#include "shared/Data/Files/GameRulesData.h"

#include "core/StringDatabase.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Truncate.h"

#include <algorithm>
#include <string>

namespace Shared {

namespace {

constexpr const char* kGameSpeedKeys[GameRulesData::kSpeeds] = {
    nullptr,         "GAMESPEED_0_1", "GAMESPEED_1",   "GAMESPEED_5",   "GAMESPEED_10",  "GAMESPEED_99",
    "BATTLESPEED_1", "BATTLESPEED_2", "BATTLESPEED_3", "BATTLESPEED_4", "BATTLESPEED_5",
};
constexpr const char* kSeasonKeys[GameRulesData::kSeasons] = {"Spring", "Summer", "Autumn", "Winter"};
constexpr const char* kWeatherKeys[GameRulesData::kWeatherKinds] = {
    "DROUGHT", "SUN0", "SUN1", "CLOUDY0", "CLOUDY1", "RAIN", "STORMY", "ICESUN", "ICECLOUD", "SNOW", "SNOWSTORM",
};

constexpr std::uint32_t kZoneValueModulus = 1001;
constexpr std::uint32_t kMaxHints = 100;
constexpr std::uint32_t kScienceIndexes = 250;
constexpr std::uint32_t kLastScienceGroup = 250;
constexpr std::uint32_t kFirstScenarioRow = 2; // rows and columns 0 and 1 stay 0
constexpr std::uint8_t kMaxScenarioShare = 100;

// Reals scaled by 1000 in 32 bits, then truncated (0.01 gives 10).
std::int32_t timesThousand(float value)
{
    // The product must be rounded as a float before it is cut: 0.01f is slightly below 0.01, and a
    // double product of 9.9999998 would truncate to 9 instead of 10.
    return truncateToInt(value * 1000.0f);
}

} // namespace

GameRulesData::GameRulesData()
{
    gameSpeeds.fill(1);
    gameSpeeds[0] = 0; // paused
    for (auto& zone : zoneChangeDays) {
        zone.fill(365);
    }
    weatherKindValue.fill(255);
    scenarioOrder.fill(kNoScenario);
    // Without a string database the texts stay null, since interned() uses the instance unchecked;
    // read() has no such test and needs the database to exist.
    const bool interning = Core::StringDatabase::instance() != nullptr;
    autosaveName = interning ? interned("vlauto") : nullptr;
    officeAsset = interning ? interned(kOfficeAsset) : nullptr;
    officeAssetSp = officeAsset;
}

const char* GameRulesData::interned(const char* text)
{
    return Core::StringDatabase::instance()->intern(text);
}

std::array<std::int32_t, 3> GameRulesData::thousandths(const std::array<float, 3>& factors)
{
    // Shared by read() and by the loading of records older than version 2, which hold floats, so
    // both get the same rounding: 1.5 becomes 1500.
    return {timesThousand(factors[0]), timesThousand(factors[1]), timesThousand(factors[2])};
}

std::uint16_t GameRulesData::advisorHint(std::int32_t index) const
{
    // The sign is tested first because a negative index cast to size_t would become a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= advisorHints.size()) {
        return 0;
    }
    return advisorHints[static_cast<std::size_t>(index)];
}

void GameRulesData::read(const IniValues& ini)
{
    ini.reals("Reputation", "Offset", reputationOffset, 0.0f);
    ini.reals("Reputation", "Amplitude", reputationAmplitude, 0.0f);
    ini.reals("Reputation", "Phase", reputationPhase, 0.0f);

    standardPayments.clear();
    for (std::uint32_t n = 0;; ++n) {
        std::array<std::uint32_t, 2> line{};
        // A missing value reads as all ones, which is -1 once signed, so the first absent key ends
        // the list. A payment of 0 is still a valid entry.
        ini.uints("StandardPaymentValue", IniValues::name("spv%u", n).c_str(), line, 0xFFFFFFFFu);
        const auto value = static_cast<std::int32_t>(line[0]);
        if (value < 0) {
            break;
        }
        standardPayments.push_back({value, static_cast<std::int32_t>(line[1])});
    }

    const auto readRanks = [&ini](const char* section, const char* format, std::vector<GuildRankEntry>& out) {
        out.clear();
        for (std::uint32_t n = 0;; ++n) {
            std::array<float, 3> line{};
            ini.reals(section, IniValues::name(format, n).c_str(), line, -1.0f);
            if (line[0] < 0.0f) {
                break;
            }
            out.push_back({truncateToInt(line[0]), static_cast<std::uint8_t>(truncateToInt(line[2])), line[1]});
        }
    };
    readRanks("GuildMembership", "gms%u", guildMemberships);
    readRanks("GuildPrivilege", "priv%u", guildPrivileges);

    readScience(ini);

    gameSpeeds[0] = 0;
    // Starts at 1 because speed 0 is the pause and its key is null.
    for (std::size_t speed = 1; speed < kSpeeds; ++speed) {
        gameSpeeds[speed] = ini.uintValue("GameSpeed", kGameSpeedKeys[speed], 10);
    }
    stepLimit = ini.uintValue("GameSpeed", "StepLimit", 50);
    preSteps = ini.uintValue("TimeSteps", "PreSteps", 23040);

    readWeather(ini);

    donationReputation = static_cast<std::uint8_t>(timesThousand(ini.realValue("Donation", "Ansehen", 0.01f)));
    donationPay = static_cast<std::uint8_t>(ini.uintValue("Donation", "Pay", 10));
    donationSteps = static_cast<std::uint8_t>(ini.uintValue("Donation", "Steps", 2));
    donationMaxSteps = static_cast<std::uint8_t>(ini.uintValue("Donation", "MaxSteps", 20));

    advisorHints.clear();
    std::uint16_t previous = 0;
    for (std::uint32_t n = 0; n < kMaxHints; ++n) {
        const auto hint = static_cast<std::uint8_t>(ini.uintValue("Advisor", IniValues::name("hint%u", n).c_str(), 0));
        // Hints must rise, and a missing key reads as 0, so one test catches both the end and a
        // disorder: 3, 7, 7, 9 keeps only 3 and 7.
        if (hint <= previous) {
            break;
        }
        advisorHints.push_back(hint);
        previous = hint;
    }

    startYear = static_cast<std::uint16_t>(ini.uintValue("GameStart", "Year", 1350));
    startMonth = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(ini.uintValue("GameStart", "Month", 4), 1, 12));
    startDay = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(ini.uintValue("GameStart", "Day", 1), 1, 31));

    ini.reals("Abwanderung", "Arbeiter", migrationWorkers, 1.0f);
    ini.reals("Abwanderung", "Bettler", migrationBeggars, 0.1f);
    ini.reals("Abwanderung", "Pesttote", migrationPlagueDead, 1.0f);

    readNewGame(ini);

    std::array<float, 3> factors{};
    ini.reals("Difficulty", "RepFactor", factors, 1.0f);
    repFactor = thousandths(factors);
    eventElq = ini.realValue("Lebensqualitaet", "EventElq", 39.0f);
    autosaveName = interned(ini.text("Autosave", "Filename", "vlauto").c_str());

    std::array<std::int32_t, 3> rats{};
    ini.ints("Verbrauch", "Rattenstart", rats, 0);
    // One number feeds two scales: the level is capped at 8, the start at 100. So 5 gives 5 and 5,
    // 30 gives 8 and 30, and 250 gives 8 and 100.
    for (std::size_t i = 0; i < rats.size(); ++i) {
        ratLevels[i] = static_cast<std::uint8_t>(rats[i] < 1 ? 0 : std::min(rats[i], 8));
        ratStarts[i] = static_cast<std::uint8_t>(rats[i] < 1 ? 0 : rats[i] > 99 ? 100 : rats[i]);
    }
    plagueConsumption = static_cast<std::uint8_t>(ini.uintValue("Verbrauch", "Pest", 100));
    ratConsumption = static_cast<std::uint8_t>(ini.uintValue("Verbrauch", "Ratten", 100));
    fireConsumption = static_cast<std::uint8_t>(ini.uintValue("Verbrauch", "Feuer", 100));

    initialShip = static_cast<std::uint8_t>(ini.uintValue("SpecialEdition", "InitialShip", 0));
    const std::string office = ini.text("SpecialEdition", "OfficeAsset", kOfficeAsset);
    officeAsset = interned(office.c_str());
    // The second asset falls back to the first one's name as just read, so an ini that sets only
    // OfficeAsset changes both.
    officeAssetSp = interned(ini.text("SpecialEdition", "OfficeAssetSp", office.c_str()).c_str());

    readScenarios(ini);
}

void GameRulesData::readScience(const IniValues& ini)
{
    science.clear();
    for (std::uint32_t group = 0; group <= kLastScienceGroup; ++group) {
        // Where this group begins in the flat list; needed to turn a number within the group into
        // a list position and to notice an empty group.
        const std::size_t groupStart = science.size();
        for (std::uint32_t index = 0; index < kScienceIndexes; ++index) {
            std::array<std::int32_t, 5> line{};
            // The fifth number is the entry's value and must be at least 1; a short line leaves it
            // at -1 and so ends the group.
            if (!ini.ints("Science", IniValues::name("science%u_%u", group, index).c_str(), line, -1) || line[4] < 1) {
                break;
            }
            ScienceEntry entry;
            entry.value = static_cast<std::uint16_t>(line[4]);
            entry.group = static_cast<std::uint8_t>(group);
            entry.index = static_cast<std::uint8_t>(index);
            for (std::size_t p = 0; p < 2; ++p) {
                const std::int32_t named = line[2 + p];
                // A prerequisite must come earlier in the same group, which rules out cycles; -1
                // or a later index leaves the entry's default. In a group starting at position 12,
                // index 3 naming 1 stores 1 within the group and 13 in the list.
                if (named >= 0 && static_cast<std::uint32_t>(named) < index) {
                    entry.prerequisiteInGroup[p] = static_cast<std::int8_t>(named);
                    entry.prerequisite[p] = static_cast<std::int8_t>(groupStart + static_cast<std::size_t>(named));
                }
            }
            science.push_back(entry);
        }
        // The first group without entries ends the whole table, so groups must be numbered without
        // gaps from 0.
        if (science.size() == groupStart) {
            break;
        }
    }
}

void GameRulesData::readWeather(const IniValues& ini)
{
    for (std::uint32_t zone = 0; zone < kZones; ++zone) {
        std::array<std::uint32_t, kZoneChanges> changes{};
        ini.uints("Weather", IniValues::name("zone%uchange", zone).c_str(), changes, 365);
        auto& days = zoneChangeDays[zone];
        for (std::size_t i = 0; i < kZoneChanges; ++i) {
            days[i] = static_cast<std::uint16_t>(changes[i]);
            // Days that do not rise are pushed to one past their predecessor: 100, 90, 200, 365
            // becomes 100, 101, 200, 365, and a zone without a line gets 365, 366, 367, 368.
            if (i > 0 && days[i - 1] >= days[i]) {
                days[i] = static_cast<std::uint16_t>(days[i - 1] + 1);
            }
        }
        const auto share = [&ini, zone](const char* format) {
            // The remainder keeps shares within 0 to 1000 by wrapping, not capping: 1000 stays,
            // 1001 becomes 0 and 1200 becomes 199.
            return static_cast<std::uint16_t>(ini.uintValue("Weather", IniValues::name(format, zone).c_str(), 0) %
                                              kZoneValueModulus);
        };
        zoneIce[zone] = share("zone%uice");
        zoneStorm[zone] = share("zone%ustorm");
        zoneDrought[zone] = share("zone%udrought");
    }
    for (std::size_t season = 0; season < kSeasons; ++season) {
        std::array<std::uint32_t, kWeatherKinds> kinds{};
        ini.uints("Weather", kSeasonKeys[season], kinds, kWeatherKinds);
        std::uint16_t mask = 0;
        for (const std::uint32_t kind : kinds) {
            if (kind < kWeatherKinds) {
                mask = static_cast<std::uint16_t>(mask | 1u << kind);
            }
        }
        seasonWeatherMask[season] = mask;
    }
    for (std::size_t kind = 0; kind < kWeatherKinds; ++kind) {
        weatherKindValue[kind] = static_cast<std::uint8_t>(ini.uintValue("Weather", kWeatherKeys[kind], 255));
    }
}

void GameRulesData::readNewGame(const IniValues& ini)
{
    // Each list ends at the first key that is missing, empty or below 1.
    const auto readList = [&ini](const char* format, auto& out) {
        // The lambda serves lists of different element types; the test is made on the full 32-bit
        // value, before it is narrowed to the list's type.
        out.clear();
        for (std::uint32_t n = 0;; ++n) {
            const std::uint32_t value = ini.uintValue("NewGame", IniValues::name(format, n).c_str(), 0);
            if (static_cast<std::int32_t>(value) < 1) {
                break;
            }
            out.push_back(static_cast<typename std::decay_t<decltype(out)>::value_type>(value));
        }
    };
    readList("TownSize%u", newGame.townSizes);
    readList("TownSet%u", newGame.townSets);
    newGame.emblemCount = static_cast<std::uint8_t>(ini.uintValue("NewGame", "Emblems", 10));
    newGame.avatarCount = static_cast<std::uint8_t>(ini.uintValue("NewGame", "Avatars", 16));
}

void GameRulesData::readScenarios(const IniValues& ini)
{
    scenarioMatrix = {};
    for (std::uint32_t row = kFirstScenarioRow; row < kScenarios; ++row) {
        std::array<std::int32_t, kScenarios> shares{};
        // Row numbers run one ahead of the keys: row 2 reads Scenario1 and row 7 reads Scenario6.
        ini.ints("Scenarios", IniValues::name("Scenario%u", row - 1).c_str(), shares, 0);
        for (std::uint32_t column = kFirstScenarioRow; column < kScenarios; ++column) {
            // The line's first number belongs to column 2, so only the first six of the eight
            // places are used.
            const std::int32_t share = shares[column - kFirstScenarioRow];
            std::uint8_t& cell = scenarioMatrix[row][column];
            // The diagonal stays 0 whatever the ini says, so a scenario has no share with itself;
            // other cells end up between 0 and 100.
            if (share < 1 || column == row) {
                cell = 0;
            } else if (share > kMaxScenarioShare) {
                cell = kMaxScenarioShare;
            } else {
                cell = static_cast<std::uint8_t>(share);
            }
        }
    }

    scenarioOrder.fill(kNoScenario);
    std::array<std::uint32_t, kScenarios> order{};
    ini.uints("Scenarios", "Order", order, kNoScenario);
    std::size_t filled = 0;
    for (const std::uint32_t value : order) {
        // The ini counts scenarios from 1, the tables from 2. The filler 255 becomes 256 and fails
        // the range test below, so short lines need no extra check.
        const std::uint32_t scenario = value + 1;
        const auto end = scenarioOrder.begin() + static_cast<std::ptrdiff_t>(filled);
        // Only the filled part is searched. An order 3, 1, 3 gives 4, 2 and then 255 in the
        // remaining places; at most six can be filled, so the list always ends in 255.
        const bool listed = std::find(scenarioOrder.begin(), end, scenario) != end;
        if (scenario >= kFirstScenarioRow && scenario < kScenarios && !listed) {
            scenarioOrder[filled++] = static_cast<std::uint8_t>(scenario);
        }
    }
}

} // namespace Shared
