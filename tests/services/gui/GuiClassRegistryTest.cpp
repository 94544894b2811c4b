// The screen registry: the names the start-up registers, in order, and what the
// player's factories make.
#include "services/gui/GuiClassRegistry.h"
#include "render/Interim/CallLog.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiDialogFactories.h"
#include "services/gui/Interim/Screens.h"

#include <gtest/gtest.h>

#include <utility>

#include <map>
#include <algorithm>
#include <set>
#include <string>

namespace {

using NGFxGUI::CGFxPlayer;
using NGFxGUI::GuiElement;

// A factory that makes nothing, so a null result can show that this one ran and not one that
// builds a screen.
GuiElement* makeNone(const char*)
{
    return nullptr;
}

TEST(GuiClassRegistryTest, TheScreensThenTheDialogsAreRegisteredOnceEach)
{
    const auto& names = NGFxGUI::registeredClassNames();
    using NGFxGUI::kScreenClassCount;
    // An ASSERT, because the checks below index into the list and must not run on one that is too
    // short. The screens fill 0 to kScreenClassCount - 1 and the dialogs follow from
    // kScreenClassCount.
    ASSERT_EQ(names.size(), kScreenClassCount + NGFxGUI::kDialogClassCount);
    ASSERT_EQ(NGFxGUI::kDialogClassCount, 86u);
    EXPECT_STREQ(names[0], "GuiMainMenu");
    EXPECT_STREQ(names[kScreenClassCount - 1], "GuiCredits") << "the screens built beside the framework follow the stand-ins";
    EXPECT_STREQ(names[kScreenClassCount], "GuiGenericDialog");
    EXPECT_STREQ(names.back(), "GuiConnectToServer");
    // A set drops duplicates, so equal sizes mean no name is listed twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // The screens built in the screens library, which registers them itself.
    for (const char* built :
         {"GuiTrade", "GuiKontor", "GuiConvoiList", "GuiHudSeaBattle", "GuiSeabattleAttackDialog",
          "GuiSeabattleSiegeDialog", "GuiSeabattleDefendDialog", "GuiSeabattleEscapeDialog",
          "GuiSeabattleResultDefaultDialog", "GuiSeabattleTransfer", "GuiTradeRouteLoadSave", "GuiMainOverlay"}) {
        // The names are C strings, so the search value is made a std::string to compare text and
        // not addresses.
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string(built)), 0) << built;
    }

    const auto player = Core::makeRef<CGFxPlayer>();
    // A new player knows no screens; the names become known only through registerGuiClasses.
    EXPECT_FALSE(player->hasScreenFactory("GuiMainMenu"));
    NGFxGUI::registerGuiClasses(*player);
    for (const char* name : names) {
        EXPECT_TRUE(player->hasScreenFactory(name)) << name;
    }
    EXPECT_FALSE(player->hasScreenFactory("guimainmenu")); // names compare exactly
    EXPECT_FALSE(player->hasScreenFactory(nullptr));
}

TEST(GuiClassRegistryTest, AnInterimScreenIsAScreenOfItsClassThatLogsItsCreation)
{
    const auto player = Core::makeRef<CGFxPlayer>();
    NGFxGUI::registerGuiClasses(*player);
    // The log is shared by the whole program, so it is switched on and emptied here to hold just
    // this one creation, then switched off and emptied again for the tests that follow.
    Render::Interim::enableCallLog(true);
    Render::Interim::callLog().clear();
    // The factory returns a bare pointer; adopt takes it over, so the screen is released when the
    // test ends.
    const auto screen = Core::RefPtr<GuiElement>::adopt(player->createByFactory("GuiBuilding", "_level0.building"));
    ASSERT_TRUE(screen);
    EXPECT_STREQ(screen->typeName(), "GuiBuilding");
    // The cast goes by type id and gives null for an unrelated class, so this shows the element is
    // a GuiScreen as well as having the right type name.
    EXPECT_NE(screen->cast(NGFxGUI::GuiScreen::kTypeId), nullptr);
    EXPECT_EQ(Render::Interim::callLog(), std::vector<std::string>{"GuiBuilding(_level0.building)"});
    Render::Interim::enableCallLog(false);
    Render::Interim::callLog().clear();
    // Dialog factories make unbound dialogs of their class; the second name of the hideout
    // dialog makes the first one's class.
    for (const auto& [name, type] : {std::pair{"GuiGenericDialog", "GuiGenericDialog"},
                                     std::pair{"HideoutMission2Dialog", "HideoutMissionDialog"}}) {
        const auto dialog = Core::RefPtr<GuiElement>::adopt(player->createByFactory(name, "_level0.generic_dialog"));
        ASSERT_TRUE(dialog) << name;
        EXPECT_STREQ(dialog->typeName(), type);
        EXPECT_NE(dialog->cast(NGFxGUI::GuiScreen::kTypeId), nullptr);
    }
}

TEST(GuiClassRegistryTest, TheSecondRegistrationOfANameWinsAndNoneNamesOrPathsMakeNothing)
{
    const auto player = Core::makeRef<CGFxPlayer>();
    player->registerScreenFactory("GuiTest",
                                  [](const char* path) -> GuiElement* { return new NGFxGUI::GuiTest(path); });
    // Same name again: the later factory replaces the one above. The name stays registered, but
    // creating it now gives null where the first factory would have built a GuiTest.
    player->registerScreenFactory("GuiTest", &makeNone);
    EXPECT_TRUE(player->hasScreenFactory("GuiTest"));
    EXPECT_EQ(player->createByFactory("GuiTest", "_level0.test"), nullptr);

    // Registering under a null name must leave nothing behind, as the lookup on the next line
    // checks.
    player->registerScreenFactory(nullptr, &makeNone);
    EXPECT_FALSE(player->hasScreenFactory(nullptr));
    // This factory would build a real screen, so the null result for "GuiMainMenu" below can only
    // come from the null path.
    player->registerScreenFactory("GuiMainMenu",
                                  [](const char* path) -> GuiElement* { return new NGFxGUI::GuiMainMenu(path); });
    EXPECT_EQ(player->createByFactory(nullptr, "_level0.menu"), nullptr);
    EXPECT_EQ(player->createByFactory("GuiMainMenu", nullptr), nullptr);
    EXPECT_EQ(player->createByFactory("GuiMissing", "_level0.menu"), nullptr);
}

TEST(GuiClassRegistryTest, TheSecondHideoutMissionNameMakesTheFirstOnesClass)
{
    const auto player = Core::makeRef<CGFxPlayer>();
    NGFxGUI::registerGuiClasses(*player);
    using Factory = GuiElement* (*)(const char*);
    // Looks at the stored factories themselves, without creating a dialog.
    const CGFxPlayer::ScreenFactory* first = player->findScreenFactory("HideoutMissionDialog");
    const CGFxPlayer::ScreenFactory* second = player->findScreenFactory("HideoutMission2Dialog");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // target gives null unless the stored callable is exactly a plain function pointer of this
    // type; a lambda, for example, would not match. Both are checked before they are dereferenced
    // below.
    ASSERT_NE(first->target<Factory>(), nullptr);
    ASSERT_NE(second->target<Factory>(), nullptr);
    // Equal addresses show that both names lead to one function, which is stricter than comparing
    // the type names of the dialogs they make.
    EXPECT_EQ(*first->target<Factory>(), &NGFxGUI::createHideoutMissionDialog);
    EXPECT_EQ(*second->target<Factory>(), &NGFxGUI::createHideoutMissionDialog);
}

} // namespace
