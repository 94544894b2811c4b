/*
 * Keeps the best score of each game mode in a small file in the user folder. Loading is spread
 * over repeated calls that share the progress object's resource and done flag, and the file's
 * bytes are then checked and decoded into the score table. Saving encodes the whole table again
 * and commits it through a replacing writer. Both need a platform whose user folder is mounted.
 */
#include "client/MissionProgress.h"

#include "client/ClientData.h"
#include "core/Hash.h"
#include "core/Vfs/FileBytesResource.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsReplacingWriter.h"
#include "core/Vfs/GenericManager.h"
#include "services/integration/Platform_Win32.h"

namespace Client {

namespace {

// Assembles the word from single bytes, lowest first, so neither the machine's byte order nor the
// alignment of the address matters: 2C 01 00 00 gives 0x12C, which is 300.
std::uint32_t loadWord(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void storeWord(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

Integration::Platform_Win32* mountedPlatform(ClientData& client)
{
    Integration::Platform_Win32* platform = client.getPlatform();
    return platform != nullptr && platform->isUserFolderMounted() ? platform : nullptr;
}

} // namespace

MissionProgress::MissionProgress() : pathHash(Core::hashString(0, kPath)) { bestScores.fill(kNoScore); }

void MissionProgress::read(std::span<const std::uint8_t> bytes)
{
    // The size test must stay first, as it keeps the two word reads inside the span. Extra bytes
    // after the end mark are ignored.
    if (bytes.size() < kFileSize || loadWord(bytes.data()) != kVersion ||
        loadWord(bytes.data() + 4 + 4 * kModeCount) != kEndMark) {
        bestScores.fill(kNoScore);
        return;
    }
    for (std::size_t mode = 0; mode < kModeCount; ++mode) {
        bestScores[mode] = static_cast<std::int32_t>(loadWord(bytes.data() + 4 + 4 * mode));
    }
}

std::array<std::uint8_t, MissionProgress::kFileSize> MissionProgress::bytes() const
{
    std::array<std::uint8_t, kFileSize> out{};
    storeWord(out.data(), kVersion);
    for (std::size_t mode = 0; mode < kModeCount; ++mode) {
        storeWord(out.data() + 4 + 4 * mode, static_cast<std::uint32_t>(bestScores[mode]));
    }
    storeWord(out.data() + 4 + 4 * kModeCount, kEndMark);
    return out;
}

// Returns true only if the table changed. With a best of 300, another 300 returns false and 301 is
// stored.
bool MissionProgress::recordScenarioScore(std::int32_t gameMode, std::int32_t score)
{
    if (gameMode < kFirstScenarioMode || gameMode >= static_cast<std::int32_t>(kModeCount)) {
        return false;
    }
    std::int32_t& best = bestScores[static_cast<std::size_t>(gameMode)];
    if (score <= best) {
        return false;
    }
    best = score;
    return true;
}

// Call again until it returns true. Each call takes at most one step, and even the call that sets
// done returns false, so true comes one call later at the earliest.
bool loadMissionProgress(ClientData& client, MissionProgress& progress)
{
    if (progress.done) {
        return true;
    }
    if (mountedPlatform(client) != nullptr) {
        if (progress.resource) {
            if (!progress.resource->isLoaded()) {
                // A read that ended without data would otherwise be waited for forever.
                if (progress.resource->hasFailed()) {
                    progress.resource.reset();
                    progress.done = true;
                }
                return false;
            }
            progress.done = true;
            // Resources of the generic manager hold the file's bytes.
            const Core::RefPtr<Core::Buffer> buffer =
                static_cast<const Core::FileBytesResource&>(*progress.resource).buffer();
            // A missing buffer becomes an empty span, which read() rejects by resetting every
            // score to kNoScore.
            progress.read(buffer ? std::span<const std::uint8_t>(
                                       reinterpret_cast<const std::uint8_t*>(buffer->data()), buffer->size())
                                 : std::span<const std::uint8_t>());
            progress.resource.reset();
            return false;
        }
        if (Core::GenericManager* manager = Core::GenericManager::instance()) {
            progress.resource = manager->getResource(progress.pathHash);
            if (progress.resource) {
                progress.resource->requestLoad();
                return false;
            }
        }
    }
    // Without a mounted folder, a manager or a resource, loading ends here and the scores stay as
    // they were.
    progress.done = true;
    return false;
}

bool saveMissionProgress(ClientData& client, const MissionProgress& progress)
{
    const Integration::Platform_Win32* platform = mountedPlatform(client);
    if (platform == nullptr || platform->userFolder() == nullptr) {
        return false;
    }
    const Core::RefPtr<Core::FsReplacingWriter> writer =
        platform->userFolder()->createReplacingWriter(MissionProgress::kFileName);
    if (!writer) {
        return false;
    }
    const auto bytes = progress.bytes();
    // The commit is tried only after a complete write.
    return writer->writeAll(bytes.data(), bytes.size()) &&
           writer->commit() == Core::FsReplacingWriter::Outcome::Done;
}

} // namespace Client
