// The GUI's sounds through the sound service on the null device: a screen that
// becomes active plays its open sound, the screen it replaces its close sound.
#include "GuiFixture.h"

#include "services/gui/Elements/GuiButton.h"

#include "sound/SoundFixture.h"

#include <gtest/gtest.h>

namespace GuiTest {
namespace {

// Sounds are observed here as the messages they leave behind: started() steps the sound service,
// then collects the event paths from what was posted. The tests initialise the service, load the
// project, connect the player to that service and attach a movie view before any element is added.
// They then switch screens or press buttons and compare the paths in the order they were started.
class GuiSoundTest : public SoundTest::SoundFixture {
protected:
    // The event paths of the sounds started since the last call.
    std::vector<std::string> started()
    {
        // The step has to come before the messages are read, so that sounds asked for since the
        // last call are included.
        service->step();
        std::vector<std::string> paths;
        for (const Posted& posted : messages()) {
            // The null check guards the string construction below, which must not be given a null
            // pointer.
            if (posted.id == 260 && posted.path != nullptr) {
                paths.emplace_back(posted.path);
            }
        }
        return paths;
    }

    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
};

TEST_F(GuiSoundTest, TheSecondScreensSetScreenPlaysTheFirstsCloseSoundAndItsOwnOpenSound)
{
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(loadProject());
    ASSERT_TRUE(setUpPlayer(*player, nullptr, service.get(), nullptr));
    const auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
    movie->attachView(fixtureView("ui/GuiTest.swf"));
    const auto first = Core::makeRef<NotingScreen>("_level0.screen");
    const auto second = Core::makeRef<NotingScreen>("_level0.second");
    movie->addElement(first.get(), first->key());
    movie->addElement(second.get(), second->key());
    first->setOpenSound("vl/ui/click");
    first->setCloseSound("vl/town/music/theme");
    second->setOpenSound("vl/town/music/silent");

    movie->setScreen(first.get());
    EXPECT_EQ(started(), std::vector<std::string>{"vl/ui/click"});
    movie->setScreen(second.get());
    // The order matters: the replaced screen's close sound starts before the new screen's open
    // sound.
    EXPECT_EQ(started(), (std::vector<std::string>{"vl/town/music/theme", "vl/town/music/silent"}));
    EXPECT_EQ(first->notes, (Lines{"show", "hide"}));
    EXPECT_EQ(second->notes, Lines{"show"});

    // Neither the empty open sound nor the unknown close event may show up, so the switch back
    // yields the first screen's open sound alone.
    second->setOpenSound("");
    second->setCloseSound("vl/none");
    movie->setScreen(first.get());
    EXPECT_EQ(started(), std::vector<std::string>{"vl/ui/click"}) << "an unknown event plays nothing";
    player->playSound("vl/town/music/silent");
    EXPECT_EQ(started(), std::vector<std::string>{"vl/town/music/silent"});
    player->shutdown();
}

TEST_F(GuiSoundTest, AnEnabledButtonsClickPlaysItsSoundADisabledOrSilentOneNone)
{
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(loadProject());
    ASSERT_TRUE(setUpPlayer(*player, nullptr, service.get(), nullptr));
    const auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
    movie->attachView(fixtureView("ui/GuiTest.swf"));
    const auto button = Core::makeRef<NGFxGUI::GuiButton>("_level0.screen.ok", 7, 0, "vl/ui/click");
    const auto silent = Core::makeRef<NGFxGUI::GuiButton>("_level0.screen.cancel", 8, 0, "");
    movie->addElement(button.get(), button->key());
    movie->addElement(silent.get(), silent->key());
    // Discards whatever the setup started, so the checks below see the presses alone.
    started();

    button->press(true);
    EXPECT_EQ(started(), std::vector<std::string>{"vl/ui/click"});
    silent->press(true);
    EXPECT_TRUE(started().empty());
    button->setDisabled(true, true);
    button->press(true);
    EXPECT_TRUE(started().empty());
    player->shutdown();
}

} // namespace
} // namespace GuiTest
