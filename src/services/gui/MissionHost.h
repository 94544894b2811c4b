#pragma once
// What the mission panel asks of the game: the missions its mode lists with their titles,
// avatars, detail texts and buttons, the treasure map of a logbook mission, the player's
// choices on them, and the values its info texts name. The client installs one host on the GUI
// player; without a host the panel lists nothing and its buttons do nothing.

#include "core/Messaging/Message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NGFxGUI {

// Mission states.
inline constexpr std::int32_t kMissionOffered = 0;
inline constexpr std::int32_t kMissionRunning = 1;
inline constexpr std::int32_t kMissionFailed = 4;
inline constexpr std::int32_t kMissionDone = 5;

// What a mission-change signal says became of the mission.
inline constexpr std::int32_t kMissionChanged = 0;
inline constexpr std::int32_t kMissionAdded = 1;
inline constexpr std::int32_t kMissionRemoved = 2;

// The GUI signal of mission changes on the GUI player's queue: signal 63 as (63 << 16) + 0x1102.
inline constexpr std::uint32_t kMissionSignalMessage = (63u << 16) + 0x1102u;

// Detail button flags: 1 abort or delete, 2 accept, 4 fulfil, 8 repay.
inline constexpr std::uint32_t kMissionButtonAbort = 1;
inline constexpr std::uint32_t kMissionButtonAccept = 2;
inline constexpr std::uint32_t kMissionButtonFulfil = 4;
inline constexpr std::uint32_t kMissionButtonRepay = 8;

struct MissionEntry {
    std::int32_t id = -1;
    std::int32_t mode = 0; // the mode of the mission's type
    std::int32_t state = kMissionOffered;
};

struct MissionState {
    std::int32_t mode = 0;
    std::int32_t state = kMissionOffered;
};

// A treasure map: where the map picture is shifted (fractions of the whole map), where the
// cross stands (fractions of the picture), whether it shows, and the pieces revealed (bit n - 1
// for piece n).
struct TreasureMap {
    double offsetU = 0.0;
    double offsetV = 0.0;
    double crossU = 0.0;
    double crossV = 0.0;
    bool cross = false;
    std::uint32_t revealed = 0;
};

class MissionHost {
public:
    virtual ~MissionHost() = default;

    // The missions of the mode (a mode above 5 takes every mode) whose state s has bit s set in
    // the mask; a negative mask also takes missions the town check would leave out.
    virtual std::vector<MissionEntry> listMissions(std::int32_t mode, std::int32_t stateMask) = 0;
    virtual std::optional<MissionState> missionInfo(std::int32_t id) = 0;
    virtual std::u16string missionTitle(std::int32_t id) = 0;
    virtual std::int32_t missionAvatar(std::int32_t id) = 0;
    // The detail text and the detail button flags; make current tracks the mission.
    virtual std::uint32_t missionDetails(std::int32_t id, std::u16string& text, bool makeCurrent) = 0;
    virtual std::uint32_t detailButtons(std::int32_t id, std::u16string& text) = 0;
    virtual bool isListed(std::int32_t id) = 0;
    virtual void acceptMission(std::int32_t id) = 0;
    // A failed or done mission goes at once; any other asks first.
    virtual void abortOrDeleteMission(std::int32_t id) = 0;
    virtual void fulfilMission(std::int32_t id) = 0;
    virtual std::optional<TreasureMap> treasureMapInfo(std::int32_t id) = 0;

    // The values of the info texts: the name of the town the player is in (town hall), the count
    // of the guild's player record (guild hall), the region overview (town gate).
    virtual std::u16string currentTownName() = 0;
    virtual std::int32_t guildPlayerCount() = 0;
    virtual std::u16string regionInfo() = 0;

    // The mission id and change kind of a mission-change signal; false for any other message.
    virtual bool readMissionSignal(const Core::Message& message, std::int32_t& missionId, std::int32_t& change) = 0;
};

} // namespace NGFxGUI
