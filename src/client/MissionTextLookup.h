#pragma once
#include <cstdint>

namespace Shared {
class DataMgr;
}

namespace Client {

class MissionText;
class MissionTextRegistry;

// The text object of a mission: the mission table of the rule tables names its text class, and
// the registry holds the object of that name. A mission the rules do not hold, or a class the
// registry does not, gives the shared ErrorText; so do missing rule tables. Never null.
MissionText& findMissionText(const Shared::DataMgr* rules, const MissionTextRegistry& registry,
                             const char* missionName);
// At the client's shutdown: releases every text object of the registry and clears its owner.
void releaseMissionTexts(MissionTextRegistry& registry);
// The lookup key of the mission name "KM00".
std::uint32_t missionKeyKM00();

} // namespace Client
