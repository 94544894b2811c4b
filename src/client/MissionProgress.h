#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/ResourceBase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Client {

class ClientData;

// The best final score the player reached per game mode, kept in "/user/missions.cfg":
// u32 version 0, the eight s32 scores of modes 0 to 7, u32 end mark 0xAFFE (40 bytes,
// little-endian). -1 means no result.
class MissionProgress {
public:
    static constexpr const char* kPath = "/user/missions.cfg";
    // Below the user folder.
    static constexpr const char* kFileName = "missions.cfg";
    static constexpr std::uint32_t kVersion = 0;
    static constexpr std::uint32_t kEndMark = 0xAFFE;
    static constexpr std::size_t kModeCount = 8;
    static constexpr std::size_t kFileSize = 40;
    static constexpr std::int32_t kNoScore = -1;
    // Game modes 2 to 7 are the six scenarios.
    static constexpr std::int32_t kFirstScenarioMode = 2;

    MissionProgress();

    // Reads the file's bytes; a file shorter than 40 bytes, of another version or with another
    // end mark leaves every score at -1.
    void read(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, kFileSize> bytes() const;
    // The end of a scenario (game modes 2 to 7): a score above the stored one (signed) is
    // stored. True when it was, and the file is then to be written.
    bool recordScenarioScore(std::int32_t gameMode, std::int32_t score);

    // Set when loading has finished or was skipped.
    bool done = false;
    std::array<std::int32_t, kModeCount> bestScores;
    // The file while it loads.
    Core::RefPtr<Core::ResourceBase> resource;
    std::uint32_t pathHash;
};

// One step of loading the file at the client's start-up, called each frame until true: true
// one call after the work has finished. Without a user folder or a file the scores stay.
bool loadMissionProgress(ClientData& client, MissionProgress& progress);
// Writes the file into the client's user folder so that it replaces the old one whole; without
// a user folder nothing is written. True when the file was written.
bool saveMissionProgress(ClientData& client, const MissionProgress& progress);

} // namespace Client
