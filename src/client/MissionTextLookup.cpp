/*
 * Resolves a mission's name in two steps, first through the rule tables and then through the
 * registry, and returns a reference so callers need no null check.
 */
#include "client/MissionTextLookup.h"

#include "client/ErrorText.h"
#include "client/Interim/MissionTextRegistry.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"

namespace Client {

namespace {
constexpr const char* kKM00 = "KM00";
} // namespace

MissionText& findMissionText(const Shared::DataMgr* rules, const MissionTextRegistry& registry,
                             const char* missionName)
{
    const Shared::MissionData* mission =
        rules != nullptr && missionName != nullptr ? rules->missionByName(missionName) : nullptr;
    // A mission entry without a text class is treated like an unknown mission, so find() gets no
    // null name.
    if (mission == nullptr || mission->text == nullptr) {
        return ErrorText::instance();
    }
    MissionText* text = registry.find(mission->text);
    return text != nullptr ? *text : ErrorText::instance();
}

void releaseMissionTexts(MissionTextRegistry& registry) { registry.releaseAll(); }

std::uint32_t missionKeyKM00() { return Shared::MissionData::hashName(kKM00); }

} // namespace Client
