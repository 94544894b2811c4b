/*
 * Reads the mission table from consecutively numbered ini sections. Each section becomes one
 * record whose names are interned strings, whose category is looked up in a fixed word list and
 * whose key is a hash of its name. The string database must exist before the table is read.
 */
#include "shared/Data/Files/MissionData.h"

#include "core/HashTypeName.h"
#include "core/StringDatabase.h"
#include "shared/Data/Files/IniValues.h"

#include <cstring>
#include <string>

namespace Shared {

// The position of a word is its category number, so the order must match the Category enum.
const std::array<const char*, MissionData::kNoCategory> MissionData::kCategoryWords = {
    "MCAT_TAVERN", "MCAT_TOWNHALL", "MCAT_GUILD", "MCAT_SOVEREIGN", "MCAT_CAMPAIGN", "MCAT_TREASURE",
};

std::uint32_t MissionData::categoryOf(const char* word)
{
    for (std::uint32_t category = 0; category < kCategoryWords.size(); ++category) {
        if (std::strcmp(word, kCategoryWords[category]) == 0) {
            return category;
        }
    }
    return kNoCategory;
}

std::uint32_t MissionData::hashName(const char* name)
{
    // A null name gets key 0 without being hashed.
    return name != nullptr ? Serialization::hashTypeName(name, static_cast<int>(std::strlen(name))) : 0;
}

void MissionData::readAll(std::vector<MissionData>& missions, const IniValues& ini)
{
    Core::StringDatabase& strings = *Core::StringDatabase::instance();
    missions.clear();
    for (std::uint32_t n = 0;; ++n) {
        const std::string section = IniValues::name("Mission%u", n);
        if (!ini.has(section.c_str(), "Name")) {
            break;
        }
        MissionData& mission = missions.emplace_back();
        // Each name falls back on the one before it: no logic runs the mission's name, no setup
        // the logic's, no text the setup's, and no category compares the text's.
        std::string current = ini.text(section.c_str(), "Name", "");
        // The record holds bare pointers, and current is overwritten by the next look-up, so the
        // interned text is stored and not the local buffer.
        mission.name = strings.intern(current.c_str());
        current = ini.text(section.c_str(), "Logic", current.c_str());
        mission.logic = strings.intern(current.c_str());
        current = ini.text(section.c_str(), "Setup", current.c_str());
        mission.setup = strings.intern(current.c_str());
        current = ini.text(section.c_str(), "Text", current.c_str());
        mission.text = strings.intern(current.c_str());
        // The category word itself is not kept. A section with only Name "A" and Logic "B" gets B
        // as logic, setup and text, and kNoCategory because B is no category word.
        current = ini.text(section.c_str(), "Category", current.c_str());
        // Hashed from the mission's own name; current holds the category word by now.
        mission.nameKey = hashName(mission.name);
        mission.category = categoryOf(current.c_str());
        mission.displayDuration = ini.uintValue(section.c_str(), "DisplayDuration", 1);
        mission.missionDuration = ini.uintValue(section.c_str(), "MissionDuration", 1);
        mission.idleTime = ini.uintValue(section.c_str(), "IdleTime", 1);
        mission.maxCount = ini.uintValue(section.c_str(), "MaxCount", 1);
        mission.minRank = ini.uintValue(section.c_str(), "MinRank", 0);
    }
}

} // namespace Shared
