/*
 * Drives one unattended game from start to saved file, with helpers for its progress output and
 * for the save's names. runHeadless checks the command line and the save folder first, then
 * settles the seed, starts a game on a local server, steps it through the requested days, hands
 * the server to saveHeadlessGame and prints a summary. The seed ties the parts together: it starts
 * the world and names both the file and its list entry. Each failure leaves a message on stderr
 * and returns 1.
 */
#include "app/HeadlessRun.h"

#include "app/CommandLine.h"
#include "app/CoreSession.h"
#include "client/SaveDescription.h"
#include "core/Vfs/ArrayBuffer.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "platform/os/FileSystem.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"
#include "services/integration/Platform_Win32.h"
#include "services/integration/Saves/SaveGameRequest_Win32.h"
#include "services/integration/Saves/Saves_Win32.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/NewGameSettings.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace App {

using Database::GameDate;

namespace {

// A run's saved game is "headless<seed>.vls", shown as "headless <seed>".
constexpr const char* kSaveFilePrefix = "headless";
constexpr const char* kSaveFileSuffix = ".vls";
constexpr const char16_t* kSaveDisplayPrefix = u"headless ";

std::uint32_t clockSeed()
{
    // The low 32 bits of a nanosecond count wrap about every 4.3 seconds, so the high half is
    // folded in by XOR and both halves affect the seed.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto count = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    return static_cast<std::uint32_t>(count ^ (count >> 32));
}

std::size_t convoyCount(const Database::World& world)
{
    std::size_t convoys = 0;
    for (const auto& trader : world.traders()) {
        // Entries of the trader list can be null and are skipped here, while the summary's trader
        // figure is the plain list size and counts them too.
        if (trader) {
            convoys += trader->convoys.size();
        }
    }
    return convoys;
}

} // namespace

void ProgressLine::update(std::uint32_t days, std::uint32_t total)
{
    // With no total there is no share to show, and the division below would be by zero.
    if (total == 0) {
        return;
    }
    // The product is taken in 64 bits because days * 100 would overflow 32 bits from 42,949,673
    // days on. Capping days at total keeps the result within 0 to 100. For 15 of 40 days it is 37,
    // which a terminal shows as 37% and other output as tenth 3, printed as 30%.
    const auto percent = static_cast<std::int32_t>(std::uint64_t{std::min(days, total)} * 100 / total);
    const std::int32_t shown = m_terminal ? percent : percent / 10;
    // Only growth prints, so repeated calls within the same percent or tenth cost no output.
    // m_shown starts at -1, which lets the first call show 0%.
    if (shown <= m_shown) {
        return;
    }
    m_shown = shown;
    if (m_terminal) {
        std::fprintf(m_out, "\rsimulating: %3d%% (day %u of %u)", percent, days, total);
        m_open = true;
    } else {
        std::fprintf(m_out, "simulating: %d%% (day %u of %u)\n", shown * 10, days, total);
    }
    std::fflush(m_out);
}

void ProgressLine::finish()
{
    // Does nothing unless a terminal line is open, so an explicit call followed by the
    // destructor's writes a single newline.
    if (m_open) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_open = false;
    }
}

std::string headlessSaveFileName(std::uint32_t seed)
{
    return kSaveFilePrefix + std::to_string(seed) + kSaveFileSuffix;
}

Core::WideString headlessSaveDisplayName(std::uint32_t seed)
{
    const std::string digits = std::to_string(seed);
    // Decimal digits are ASCII, so widening them one by one to char16_t is a correct conversion:
    // seed 42 gives "headless 42".
    return Core::WideString(std::u16string(kSaveDisplayPrefix) + std::u16string(digits.begin(), digits.end()));
}

std::string saveHeadlessGame(Integration::Saves& saves, Server::ServerData& server, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes;
    // The world pointer is dereferenced below without a test of its own, so this return has to
    // come first.
    if (!server.simulation().saveWorld(bytes)) {
        return "there is no world to save";
    }
    const Database::World& world = *server.simulation().world();
    const Core::WideString description = Client::SaveDescription::of(world, world.playTime(), 0);
    auto game = Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(std::move(bytes)));
    const std::string fileName = headlessSaveFileName(seed);
    const Core::RefPtr<Integration::SaveGameRequest_Win32> request =
        saves.saveGame(fileName, headlessSaveDisplayName(seed), description, std::move(game));
    if (!request) {
        return "the save file " + fileName + " cannot be opened";
    }
    // Compressing, scrambling and writing: a step each, nothing to wait for in between.
    while (request->doWork()) {
    }
    // The loop ending only means that no step is left; whether the file was completed is told by
    // the result.
    if (request->getResult() != Integration::Request::kResultDone) {
        return "the save file " + fileName + " was not written whole";
    }
    return {};
}

int runHeadless(CoreSession& session, const CommandLine& commandLine, const Shared::DataMgr& rules,
                const Shared::NavMap& navMap)
{
    if (!commandLine.error.empty()) {
        std::fprintf(stderr, "merchant: %s\n", commandLine.error.c_str());
        return 1;
    }
    const std::string userFolder = session.userFolderPath();
    // The test for an empty path also protects the back() call below, which is undefined on an
    // empty string.
    if (session.userFolder() == nullptr || userFolder.empty()) {
        std::fprintf(stderr, "merchant: no user folder to save into\n");
        return 1;
    }
    // The user's folder may end in a separator already. The save folder is made before the run,
    // so that a run that could not be saved does not run at all.
    const std::string folder =
        userFolder + (userFolder.back() != '/' ? "/" : "") + Integration::Saves::kFolderName;
    if (!os::createFolders(folder)) {
        std::fprintf(stderr, "merchant: the folder %s cannot be made\n", folder.c_str());
        return 1;
    }
    Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());

    const std::uint32_t seed = commandLine.seed.value_or(clockSeed());
    std::printf("seed: %u\n", seed);
    // Flushed at once so that the seed is visible during a long run, and still known if the run is
    // cut short while stdout is a pipe or file.
    std::fflush(stdout);

    Server::ServerData server(rules);
    // The server gets the addresses of objects owned by the caller and the session; both are set
    // before the game starts.
    server.setNavMap(&navMap);
    server.setNames(&session.names());
    Server::HeadlessGame game(server);
    // A free game: the settings' defaults.
    if (!game.start(seed, Shared::NewGameSettings{})) {
        std::fprintf(stderr, "merchant: the new world did not start\n");
        return 1;
    }
    const std::uint32_t days = commandLine.days;
    const auto began = std::chrono::steady_clock::now();
    bool ran = false;
    {
        // The inner block destroys the progress line right after the run, which ends an open
        // terminal line before the error or the summary is printed.
        ProgressLine progress(stdout, ::isatty(::fileno(stdout)) != 0);
        // Progress arrives in steps and is turned into whole days, rounded down; steps within one
        // day give the same figures, which update() drops.
        ran = game.runDays(days, [&progress](std::uint32_t done, std::uint32_t total) {
            progress.update(done / GameDate::kStepsPerDay, total / GameDate::kStepsPerDay);
        });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!ran) {
        std::fprintf(stderr, "merchant: the world stood still at step %u\n", game.currentStep());
        return 1;
    }

    const auto saves = Core::makeRef<Integration::Saves_Win32>(session.userFolder(), nullptr,
                                                                Integration::Platform_Win32::kClientSaveSignature);
    // A failure is kept rather than returned at once, so the summary of the finished run is still
    // printed before the error.
    const std::string failure = saveHeadlessGame(*saves, server, seed);
    const std::string path = folder + "/" + headlessSaveFileName(seed);

    const Database::World& world = *server.simulation().world();
    Database::GameDate date;
    date.fromStep(world.worldTime());
    // The rate covers only the runDays call, not the start or the save: 360 days in 4.5 seconds
    // print as 80.0 days/s. A measured time of zero prints 0.0 instead of dividing by it.
    std::printf("simulated: %u days, %u-%02u-%02u, %zu towns, %zu traders, %zu convoys, %zu events, %.1f days/s\n",
                days, static_cast<unsigned>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), world.towns().size(), world.traders().size(), convoyCount(world),
                server.eventQueue().size(), seconds > 0.0 ? days / seconds : 0.0);
    std::printf("world: %s\n", game.health().text().c_str());
    if (!failure.empty()) {
        std::fprintf(stderr, "merchant: the world was not saved: %s\n", failure.c_str());
        return 1;
    }
    std::error_code error;
    // The error_code overload does not throw; if the size can't be read, 0 bytes are printed and
    // the run still counts as a success.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::printf("saved: %s, %ju bytes, listed as \"%s\"\n", path.c_str(), error ? std::uintmax_t{0} : size,
                headlessSaveDisplayName(seed).toUtf8Buffer().c_str());
    return 0;
}

} // namespace App
