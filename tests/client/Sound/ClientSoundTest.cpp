// The client object with the bundled sound data: its start brings the sound front end up (on a
// null device), the main menu's theme plays within the first frames, and its shutdown takes the
// sound down.
#include "client/Client.h"
#include "client/Sound/Music.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundState.h"
#include "core/StringDatabase.h"
#include "core/Vfs/GenericManager.h"
#include "sound/EventSystem/Event.h"
#include "sound/SoundSystem.h"
#include "support/ClientHarness.h"
#include "support/NullSoundDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The bundled sound data: "/ini/sound.ini" and everything under "/sound".
TestSupport::FolderFiles soundData()
{
    TestSupport::FolderFiles files = {TestSupport::ClientHarness::bundled("ini/sound.ini")};
    const std::filesystem::path root = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "sound")) {
        if (entry.is_regular_file()) {
            files.push_back(TestSupport::ClientHarness::bundled(std::filesystem::relative(entry.path(), root).string()));
        }
    }
    return files;
}

TEST(ClientSoundTest, TheClientsStartBringsTheSoundUpAndTheMainMenuThemePlaysAtOnce)
{
    TestSupport::NullSoundDevice device;
    TestSupport::ClientHarness harness(soundData());
    Client::Sound* sound = harness.client->getSound();
    sound->setManualStep(true);
    ASSERT_TRUE(harness.start());
    EXPECT_TRUE(sound->isInitialised());
    EXPECT_EQ(sound->languageFolder(), "dede");

    const char* theme = Core::StringDatabase::instance()->intern("vl/menu/music/theme");
    // Frames of the client (the project is read on the worker: each frame waits for a read to end).
    const auto mainMenuMusic = [&] {
        const Client::SoundState* state = sound->isOn() ? sound->getMusic()->currentState() : nullptr;
        return state != nullptr && state->kind() == Client::SoundState::kMainMenu && !state->events().empty();
    };
    Core::GenericManager* generic = Core::GenericManager::instance();
    int frames = 0;
    for (; frames < 200 && !mainMenuMusic(); ++frames) {
        const std::uint64_t seen = generic->endedReads();
        harness.advance(0.02f);
        harness.frame();
        if (!mainMenuMusic() && !sound->isOn()) {
            generic->waitForEndedReads(seen, 50);
        }
    }
    ASSERT_TRUE(mainMenuMusic()) << "after " << frames << " frames";
    const Core::RefPtr<Sound::Event> playing = sound->getMusic()->currentState()->events().front();
    EXPECT_EQ(playing->path(), theme);
    EXPECT_TRUE(playing->isPlaying());
    EXPECT_TRUE(sound->getEvent(Core::StringDatabase::instance()->intern("vl/video/voices/intro")))
        << "the German speech came with the linked project";

    harness.client->shutdown();
    EXPECT_FALSE(sound->isInitialised());
    EXPECT_EQ(sound->getSoundService(), nullptr);
}

} // namespace
