// The generic dialogs over the authored dialog movies of data/ui and the GUI's registered
// classes: each class's fill (title, message, labels, buttons), the button layouts, the right
// mouse button, centring, the answers handed to the host, the progress and count-down dialogs
// driven by the frame step, and peer text made safe.
#include "GuiFixture.h"

#include "core/Vfs/FsRoot.h"
#include "services/gui/Dialogs/DialogCatalogue.h"
#include "services/gui/Dialogs/GuiConnectToServer.h"
#include "services/gui/Dialogs/KeepOptionsDialog.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiClassRegistry.h"
#include "services/gui/GuiMessage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace GuiTest {
namespace {

using NGFxGUI::CGFxPlayer;
using NGFxGUI::DialogFacts;
using NGFxGUI::GuiGenericDialog;
using NGFxGUI::GuiMovieBase;

// Opens the real dialog movies with a recording host in place of the game and checks what each
// dialog shows and answers. The movies are read from the source tree into the core's working
// folder, and the player is set up over that folder with the GUI classes registered. A test first
// sets the host's texts, facts or progress, then opens a dialog, because the dialog is filled
// while it is being opened. It then reads the clips' variables back, or presses buttons and runs
// frames and looks at the answers the host noted.
std::string dataFile(const std::string& relative)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both movies keep the path they have below data. A file that cannot be read comes back as an
// empty string without an error, so a wrong source folder shows up only when a movie is opened.
TestSupport::FolderFiles dialogFiles()
{
    return {{"ui/GuiGenericDialog.swf", dataFile("ui/GuiGenericDialog.swf")},
            {"ui/GuiConnectToServer.swf", dataFile("ui/GuiConnectToServer.swf")}};
}

// Widens one char to one unit with no decoding, which holds for ASCII text only. Facts with other
// characters have to be written as u"" literals.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
// The reverse of wide(): each unit is cut down to a char, so only ASCII text comes back unchanged.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Texts are their ids unless a test gives one; answers and sounds are noted.
class RecordingHost : public NGFxGUI::DialogHost {
public:
    // Only notes the answer and leaves the movie open. That is why a test can press both buttons
    // of one dialog, and why the tests remove movies themselves.
    void answerDialog(GuiMovieBase* movie, bool accepted) override
    {
        answers.push_back(accepted ? "ok" : "cancel");
        answeredMovie = movie;
    }
    // Every dialog class gets the same facts, whatever name it asks with. A test that opens
    // several classes has to set or reset them in between.
    DialogFacts dialogFacts(std::string_view) override { return facts; }
    std::int32_t connectProgress() override { return progress; }
    void playSound(const char* name) override { sounds.emplace_back(name); }
    std::u16string text(const char* id) override
    {
        // An id without a text comes back as itself, which lets the expectations name ids. Such a
        // text has no placeholders, so values filled into it stay invisible until a test gives a
        // template.
        const auto found = texts.find(id);
        return found != texts.end() ? wide(found->second) : wide(id);
    }

    // The bold template is there from the start because titles pass through it: ID_GUI_WARNING is
    // shown as <b>ID_GUI_WARNING</b>.
    std::map<std::string, std::string> texts = {{"ID_HTML_TMPL_CENTER_BOLD", "<b>%1</b>"}};
    DialogFacts facts;
    // -1 stands for no report at all, which the progress dialog treats as 100.
    std::int32_t progress = -1;
    Lines answers;
    Lines sounds;
    // The movie of the latest answer, not owned. It is for comparing addresses while the dialog is
    // still open.
    GuiMovieBase* answeredMovie = nullptr;
};

// Every test has its own core, player and host. Dialogs opened within one test stay open until the
// test removes them or the player shuts down.
class GenericDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.started());
        // The player takes the root of the core's file tree, so the core has to be running before
        // this call.
        ASSERT_TRUE(setUpPlayer(*player, nullptr, nullptr, Core::FsRoot::instance()->root()));
        // Has to come before the first dialog is opened, since the dialogs and buttons the tests
        // look for are made from the registered classes.
        NGFxGUI::registerGuiClasses(*player);
        player->dialogHost = &host;
        // The centring test counts on this size: the middle of the display is at 960, 600. With a
        // scale of 1 the expected positions need no conversion.
        player->displayWidth = 1920;
        player->displayHeight = 1200;
        player->uiScale = 1.0;
    }

    void TearDown() override
    {
        // The player holds a plain pointer to the host, and the host is declared after the player
        // and so destroyed first. Clearing the pointer before the shutdown keeps the player from
        // calling a host during or after it.
        player->dialogHost = nullptr;
        player->shutdown();
    }

    GuiMovieBase* openMovie(const char* className)
    {
        GuiMovieBase* movie = player->createGenericDialogMovie(className, nullptr, true);
        // Records the failure but goes on, so callers still have to check the result for null.
        EXPECT_NE(movie, nullptr) << className;
        return movie;
    }

    // Opens the movie for a class name and finds the dialog in it by the checksum of its clip
    // path. The answer is null if the movie did not open, and also if the element there is no
    // generic dialog, as with names that have no factory.
    GuiGenericDialog* open(const char* className)
    {
        GuiMovieBase* movie = openMovie(className);
        if (movie == nullptr) {
            return nullptr;
        }
        return dynamic_cast<GuiGenericDialog*>(movie->findElement(NGFxGUI::crc32(CGFxPlayer::kGenericDialogPath)));
    }

    // The progress dialog has a movie and a clip path of its own, so it is made with createMovie
    // and not through the generic dialog's entry point.
    NGFxGUI::GuiConnectToServer* openConnect()
    {
        GuiMovieBase* movie = player->createMovie(NGFxGUI::GuiConnectToServer::kMovie, nullptr, false, 4, 10);
        EXPECT_NE(movie, nullptr);
        return movie == nullptr ? nullptr
                                : dynamic_cast<NGFxGUI::GuiConnectToServer*>(
                                      movie->findElement(NGFxGUI::crc32(NGFxGUI::GuiConnectToServer::kClipPath)));
    }

    // Reads a member below the dialog's own clip, for example "button_ok._x" as
    // "dialog.button_ok._x". A member that is not there gives -1, which keeps it apart from a real
    // 0.
    static double number(const GuiGenericDialog& dialog, const char* member)
    {
        return dialog.getVariableNumber((std::string("dialog.") + member).c_str(), -1.0);
    }
    static bool shown(const GuiGenericDialog& dialog, const char* button)
    {
        return dialog.getVariableBool((std::string("dialog.") + button + "._visible").c_str());
    }
    // A missing button or text child gives "?", so the comparison fails with a readable value and
    // no null pointer is followed.
    static std::string label(const NGFxGUI::GuiButton* button)
    {
        return button != nullptr && button->textChild() != nullptr ? narrow(button->textChild()->text()) : "?";
    }
    // Accepts the whole caption or a cut one that is its beginning and at least 8 characters long.
    // "ID_GUI_OFFICE_REL" passes for "ID_GUI_OFFICE_RELOCATION_CHECK_BUTTON". "ID_GUI" does not,
    // since six characters would fit nearly every id.
    static bool isLabel(const std::string& shownLabel, const std::string& expected)
    {
        return shownLabel == expected || (shownLabel.size() >= 8 && expected.rfind(shownLabel, 0) == 0);
    }
    // Gives the text as it was set, markup and escapes included, not as it looks on the screen.
    static std::string message(const GuiGenericDialog& dialog) { return narrow(dialog.message()->text()); }
    static std::string title(const GuiGenericDialog& dialog) { return narrow(dialog.title()->text()); }

    // One frame of the player: advance by the step, then the movies' queues.
    void frame(float step) { player->update(step); }

    // The dialog movies are copied in when the core starts, so the player reads them from the
    // working folder like any other file.
    TestSupport::StartedCore core{dialogFiles()};
    TestSupport::RecordedReports reports;
    Core::RefPtr<CGFxPlayer> player = Core::makeRef<CGFxPlayer>();
    RecordingHost host;
};

// One row for each class name, holding what the dialog must show when the host's facts are all at
// their defaults. Texts that depend on facts are tested further down.
struct FillCase {
    const char* className;
    const char* title;   // what the title field holds inside the bold template
    // Null stands for the fixed message of the test dialog, which is not a text id.
    const char* message;
    const char* ok;      // "" when the class leaves the label as authored
    const char* cancel;
    // Bit 1 shows OK and bit 2 shows Cancel, so 3 means both and 0 a dialog with no button at all.
    std::uint32_t flags;
    // True when the class sets the message colour to 0. Otherwise the colour authored in the movie
    // has to stay.
    bool blackMessage;
};

// With neutral facts every placeholder-free text shows as its id.
const FillCase kFillCases[] = {
    {"GuiTestDialog", "ID_GUI_WARNING", nullptr, "Na gut", "", 1, false},
    {"RejectEldermanCandidateDialog", "ID_GUI_GUILDHALL_ALDERMAN_TITLE", "ID_GUI_GUILDHALL_ALDERMAN_NO", "ID_GUI_OK", "", 1, false},
    {"OkEldermanCandidateDialog", "ID_GUI_GUILDHALL_ALDERMAN_TITLE", "ID_GUI_GUILDHALL_ALDERMAN_OK", "ID_GUI_OK", "", 1, false},
    {"RejectMayorCandidateRangDialog", "ID_GUI_TOWNHALL_GENERIC_DIALOG_CITIZEN_TITLE", "ID_GUI_TOWNHALL_GENERIC_DIALOG_REJECT_RANG", "ID_GUI_OK", "", 1, true},
    {"RejectMayorCandidateTownDialog", "ID_GUI_TOWNHALL_GENERIC_DIALOG_CITIZEN_TITLE", "ID_GUI_TOWNHALL_GENERIC_DIALOG_REJECT_TOWN", "ID_GUI_OK", "", 1, true},
    {"AcceptMayorCandidateDialog", "ID_GUI_TOWNHALL_GENERIC_DIALOG_CITIZEN_TITLE", "ID_GUI_TOWNHALL_GENERIC_DIALOG_CANDIDATE_MAYOR", "ID_GUI_OK", "", 1, true},
    {"TradeRouteLoadDialog", "ID_GUI_WARNING", "ID_GUI_ROUTE_WARNING_LOAD", "ID_GUI_LOAD", "ID_GUI_CANCEL", 3, true},
    {"TradeRouteDeleteDialog", "ID_GUI_WARNING", "ID_GUI_ROUTE_WARNING_DELETE", "ID_GUI_DELETE", "ID_GUI_CANCEL", 3, true},
    {"TradeRouteOverwriteDialog", "ID_GUI_WARNING", "ID_GUI_ROUTE_WARNING_OVERWRITE", "ID_GUI_SAVE", "ID_GUI_CANCEL", 3, true},
    {"GameLoadDialog", "ID_GUI_WARNING", "ID_GUI_GAME_LOAD_WARNING", "ID_GUI_LOAD", "ID_GUI_CANCEL", 3, true},
    {"GameDeleteDialog", "ID_GUI_WARNING", "ID_GUI_GAME_DELETE_WARNING", "ID_GUI_DELETE", "ID_GUI_CANCEL", 3, true},
    {"GameOverwriteDialog", "ID_GUI_WARNING", "ID_GUI_GAME_SAVE_OVERWRITE", "ID_GUI_SAVE", "ID_GUI_CANCEL", 3, true},
    {"QuitGameDialog", "ID_GUI_EXIT_GAME", "ID_GUI_QUIT_GAME_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"BackToWindowsDialog", "ID_GUI_BACK_TO_WINDOWS_TITLE", "ID_GUI_BACK_TO_WINDOWS_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"BackToWindowsMainMenuDialog", "ID_GUI_BACK_TO_WINDOWS_TITLE", "ID_GUI_BACK_TO_WINDOWS_TEXT_2", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"SeabattleAttackImpossibleDialog", "ID_GUI_ATTACK_IMPOSSIBLE", "ID_GUI_ATTACK_IMPOSSIBLE_TEXT", "", "ID_GUI_CLOSE", 2, true},
    {"SeabattleResultDefault", "ID_DASH", "ID_DASH", "ID_GUI_OK", "", 1, false},
    {"SeabattleAbortDialog", "ID_DASH", "ID_DASH", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
    {"SeabattleInfoDialog", "ID_LOG_TIP_16_TITLE", "ID_LOG_TIP_16_TEXT", "ID_GUI_OK", "", 1, false},
    {"SeabattleHelpDialog", "ID_GUI_SEABATTLE_HELP_TITLE", "ID_GUI_SEABATTLE_HELP_TEXT", "ID_GUI_OK", "", 1, false},
    {"OfficeCreatedDialog", "ID_GUI_BUILD_WELCOME_TITLE", "ID_GUI_BUILD_WELCOME_MSG", "ID_GUI_OK", "", 1, true},
    {"StaticBuildingCreatedDialog", "ID_GUI_BUILD_STATIC_BUILDING_TITLE", "ID_GUI_BUILD_STATIC_BUILDING_MSG", "ID_GUI_OK", "", 1, true},
    {"UpgradeBuildingDialog", "ID_GUI_BUILD_UPGRADE_TITLE", "ID_GUI_BUILD_UPGRADE", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"WallCreatedDialog", "ID_GUI_BUILD_WALL_CONFIRM_TITLE", "ID_GUI_BUILD_WALL_CONFIRM_MSG", "ID_GUI_BUILD", "ID_GUI_CANCEL", 3, true},
    {"WallCreationImpossibleDialog", "ID_GUI_BUILD_REQUIREMENT_GOLD_TITLE", "ID_GUI_BUILD_REQUIREMENT_GOLD_MSG", "ID_GUI_BACK", "ID_GUI_CANCEL", 3, true},
    {"SellBuildingDialog", "ID_GUI_BUILDING_DIALOG_SELL_TITLE", "ID_GUI_BUILDING_DIALOG_SELL", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"BuyBuildingDialog", "ID_GUI_BUILDING_DIALOG_BUY_TITLE", "ID_GUI_BUILDING_DIALOG_BUY", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
    {"BuyBuildingNotEnoughGoldDialog", "ID_GUI_BUILDING_DIALOG_BUY_TITLE", "ID_GUI_BUILDING_DIALOG_BUY_NOGOLD", "ID_GUI_OK", "", 1, true},
    {"SellBuildingNoBuyerDialog", "ID_GUI_BUILDING_DIALOG_SELL_TITLE", "ID_GUI_BUILDING_DIALOG_SELL_NOBUYER", "ID_GUI_OK", "", 1, true},
    {"BuyBuildingNoPrivilegeDialog", "ID_GUI_BUILDING_DIALOG_BUY_TITLE", "ID_GUI_BUILDING_DIALOG_BUY_NOPRIVILEGE", "ID_GUI_OK", "", 1, true},
    {"DemolishBuildingDialog", "ID_GUI_BUILDING_DIALOG_DEMOLISH_TITLE", "ID_GUI_BUILDING_DIALOG_DEMOLISH", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"TownGateRankTooLowDialog", "ID_GUI_TOWNGATE_DIALOG_RANK_TITLE", "ID_GUI_TOWNGATE_DIALOG_RANK", "ID_GUI_OK", "", 1, true},
    {"TownGateReputationTooLowDialog", "ID_GUI_TOWNGATE_DIALOG_REPUTATION_TITLE", "ID_GUI_TOWNGATE_DIALOG_REPUTATION", "ID_GUI_OK", "", 1, true},
    {"TownGateOfficeRequiredDialog", "ID_GUI_TOWNGATE_DIALOG_OFFICE_TITLE", "ID_GUI_TOWNGATE_DIALOG_OFFICE", "ID_GUI_OK", "", 1, true},
    {"GuiWerftCancelBuildDialog", "ID_GUI_SHIPYARD_DIALOG_TITLE", "ID_GUI_SHIPYARD_DIALOG_CANCEL", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"GuiWerftAlreadyBuildDialog", "ID_GUI_SHIPYARD_DIALOG_TITLE", "ID_GUI_SHIPYARD_DIALOG_INBUILD", "ID_GUI_OK", "", 1, true},
    {"GuiWerftConfirmBuildDialog", "ID_GUI_SHIPYARD_HEAD_CONSTRUCTION", "ID_GUI_SHIPYARD_DIALOG_CONFIRM_BUILD", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"GuildJoinedDialog", "ID_GUI_GUILDHALL_JOINED_TITLE", "ID_GUI_GUILDHALL_JOINED_MSG", "ID_GUI_OK", "", 1, true},
    {"SelectedShipHintDialog", "ID_GUI_HINT", "ID_GUI_SHIP_ORDER_HINT", "ID_GUI_KONVOI_CREATE", "ID_GUI_OK", 3, true},
    {"CancelSiegeDialog", "ID_GUI_SIEGE_CANCEL_TITLE", "ID_GUI_SIEGE_CANCEL_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
    {"CancelBlockadeDialog", "ID_GUI_DEFENCE_CANCEL_TITLE", "ID_GUI_DEFENCE_CANCEL_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
    {"HideoutMissionDialog", "ID_GUI_HIDEOUT_MISSION_TITLE", "ID_GUI_HIDEOUT_MISSION_TEXT", "ID_GUI_OK", "", 1, false},
    {"HideoutMission2Dialog", "ID_GUI_HIDEOUT_MISSION_TITLE", "ID_GUI_HIDEOUT_MISSION_TEXT", "ID_GUI_OK", "", 1, false},
    {"VillageMissionDialog", "ID_GUI_VILLAGE_MISSION_TITLE", "ID_GUI_VILLAGE_MISSION_TEXT", "ID_GUI_OK", "", 1, false},
    {"AbortRepairDialog", "ID_GUI_SHIPYARD_CANCEL_REPAIR_TITLE", "ID_GUI_SHIPYARD_CANCEL_REPAIR_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
    {"CancelMissionDialog", "ID_GUI_MISSION_DELETE_TITLE", "ID_GUI_MISSION_DELETE_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"DepartmentUpgradeTownDialog", "ID_GUI_TOWNHALL_AMT_UPGRADE", "ID_GUI_TOWNHALL_AMT_UPGRADE_IN_PROGRESS2", "ID_GUI_OK", "", 1, true},
    {"DepartmentGuaranteeLimitDialog", "ID_GUI_TOWNHALL_GURANTEE_TITLE", "ID_GUI_TOWNHALL_AMT_GUARANTEE_LIMIT", "ID_GUI_OK", "", 1, true},
    {"GuiTownhallDefenceDialog", "ID_GUI_TOWNHALL_AUSLIEGERDLG_TITLE", "ID_GUI_TOWNHALL_AUSLIEGERDLG_TEXT", "ID_GUI_OK", "", 1, false},
    {"GuiExpeditionNoPrivilegeDialog", "ID_GUI_EXPEDITION_TITLE_INFO_NO_PRIVILEGE", "ID_GUI_EXPEDITION_TEXT_INFO_NO_PRIVILEGE", "ID_GUI_OK", "", 1, true},
    {"GuiExpeditionIllegalConvoyDialog", "ID_GUI_EXPEDITION_TITLE_INFO_ILLEGAL_CONVOY", "ID_GUI_EXPEDITION_TEXT_INFO_ILLEGAL_CONVOY", "ID_GUI_OK", "", 1, true},
    {"CancelResearchDialog", "ID_GUI_UNIVERSITY_DIALOG_CANCEL_TITLE", "ID_GUI_UNIVERSITY_DIALOG_CANCEL_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"KeepOptionsDialog", "ID_GUI_OPTIONS_APPLY", "ID_GUI_OPTIONS_ACCEPT_CHANGES_TMPL", "ID_GUI_YES", "ID_GUI_NO", 3, true},
    {"ControlAssignmentDialog", "ID_GUI_DIALOG_CONTROLASSIGNMENT_TITLE", "ID_GUI_DIALOG_CONTROLASSIGNMENT_TEXT", "", "ID_GUI_CANCEL", 2, true},
    {"ConvoyDisbandDialog", "ID_GUI_KONVOI_TITLE_DISBAND", "ID_GUI_KONVOI_TEXT_DISBAND", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"TrekDisbandDialog", "ID_GUI_TREK_TITLE_DISBAND", "ID_GUI_TREK_TEXT_DISBAND", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"TrekDisbandSellDialog", "ID_GUI_TREK_TITLE_DISBAND", "ID_GUI_TREK_TEXT_DISBAND", "ID_GUI_OK", "ID_GUI_CANCEL", 3, true},
    {"GuiKontorRelocationInvalid", "ID_GUI_OFFICE_RELOCATION_TITLE", "ID_GUI_OFFICE_RELOCATION_INVALID", "ID_GUI_OK", "", 1, true},
    {"GuiKontorRelocationCheck", "ID_GUI_OFFICE_RELOCATION_TITLE", "ID_GUI_OFFICE_RELOCATION_CHECK", "ID_GUI_OFFICE_RELOCATION_CHECK_BUTTON", "ID_GUI_CANCEL", 3, true},
    {"GuiKontorRelocationResponse", "ID_GUI_OFFICE_RELOCATION_TITLE", "ID_GUI_OFFICE_RELOCATION_RESPONSE", "ID_GUI_OK", "", 1, true},
    {"NetworkClientJoinRequest", "ID_GUI_NETWORK_JOIN_REQUEST_TITLE", "ID_GUI_NETWORK_JOIN_REQUEST_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
    {"NetworkClientRejected", "ID_GUI_NETWORK_CLIENT_REJECTED_TITLE", "ID_GUI_NETWORK_CLIENT_REJECTED_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkClientKicking", "ID_GUI_NETWORK_CLIENT_KICKING_TITLE", "ID_GUI_NETWORK_CLIENT_KICKING_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
    {"NetworkClientKicked", "ID_GUI_NETWORK_CLIENT_KICKED_TITLE", "ID_GUI_NETWORK_CLIENT_KICKED_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkClientDisconnectServer", "ID_GUI_NETWORK_CLIENT_CONNECTION_TITLE", "ID_GUI_NETWORK_CLIENT_CONNECTION2_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkClientDisconnectTimeout", "ID_GUI_NETWORK_CLIENT_CONNECTION_TITLE", "ID_GUI_NETWORK_CLIENT_CONNECTION_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkWaitingForServer", "", "ID_GUI_NETWORK_WAITING_FOR_SERVER", "", "", 0, false},
    {"NetworkWaitingForServerAbort", "", "ID_GUI_NETWORK_WAITING_FOR_SERVER", "", "ID_GUI_CANCEL", 2, false},
    {"NetworkUserNameInvalid", "ID_GUI_NETWORK_USERNAME_INVALID_TITLE", "ID_GUI_NETWORK_USERNAME_INVALID", "ID_GUI_OK", "", 1, false},
    {"NetworkUserNameInUse", "ID_GUI_NETWORK_USERNAME_IN_USE_TITLE", "ID_GUI_NETWORK_USERNAME_IN_USE", "ID_GUI_OK", "", 1, false},
    {"NetworkUserNameMissing", "ID_GUI_NETWORK_USERNAME_MISSING_TITLE", "ID_GUI_NETWORK_USERNAME_MISSING", "ID_GUI_OK", "", 1, false},
    {"NetworkUserNameFailed", "ID_GUI_NETWORK_USERNAME_FAILED_TITLE", "ID_GUI_NETWORK_USERNAME_FAILED_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkSignedInOnline", "ID_GUI_NETWORK_SIGNED_IN_ONLINE_TITLE", "ID_GUI_NETWORK_SIGNED_IN_ONLINE_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkSignedInOffline", "ID_GUI_NETWORK_SIGNED_IN_OFFLINE_TITLE", "ID_GUI_NETWORK_SIGNED_IN_OFFLINE_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkSignedOff", "ID_GUI_NETWORK_SIGNED_OFF_TITLE", "ID_GUI_NETWORK_SIGNED_OFF_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkSignInFailed", "ID_GUI_NETWORK_SIGNIN_FAILED_TITLE", "ID_GUI_NETWORK_SIGNIN_FAILED_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkOnlineUserName", "ID_GUI_NETWORK_ONLINE_USERNAME_TITLE", "ID_GUI_NETWORK_ONLINE_USERNAME_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkOfflineUserName", "ID_GUI_NETWORK_OFFLINE_USERNAME_TITLE", "ID_GUI_NETWORK_OFFLINE_USERNAME_TEXT", "ID_GUI_OK", "", 1, false},
    {"NetworkUserAlreadyOnline", "ID_GUI_NETWORK_USER_ALREADY_ONLINE_TITLE", "ID_GUI_NETWORK_USER_ALREADY_ONLINE", "ID_GUI_OK", "", 1, false},
    {"NetworkLoginNameMissing", "ID_GUI_NETWORK_LOGINNAME_MISSING_TITLE", "ID_GUI_NETWORK_LOGINNAME_MISSING", "ID_GUI_OK", "", 1, false},
    {"GuiCarDepotConfirmBuildDialog", "ID_GUI_CART_CONFIRM_BUILD_TITLE", "ID_GUI_CART_CONFIRM_BUILD_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
    {"GuiCarDepotConfirmCancelBuildDialog", "ID_GUI_CART_CONFIRM_CANCEL_BUILD_TITLE", "ID_GUI_CART_CONFIRM_CANCEL_BUILD_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
    {"GuiCarDepotConfirmDisassemblyDialog", "ID_GUI_CART_CONFIRM_DISASSEMBLY_TITLE", "ID_GUI_CART_CONFIRM_DISASSEMBLY_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", 3, false},
};

TEST_F(GenericDialogTest, EachClassFillsItsTitleMessageLabelsAndButtons)
{
    for (const FillCase& row : kFillCases) {
        // All rows run in one test, so the trace is what names the class in a failure.
        SCOPED_TRACE(row.className);
        GuiGenericDialog* dialog = open(row.className);
        ASSERT_NE(dialog, nullptr);
        // Two names lead to one class: HideoutMission2Dialog makes a dialog that calls itself
        // HideoutMissionDialog.
        const std::string expectedClass =
            std::string(row.className) == "HideoutMission2Dialog" ? "HideoutMissionDialog" : row.className;
        EXPECT_EQ(dialog->typeName(), expectedClass);
        // An empty title still goes through the template, so the NetworkWaitingForServer rows
        // expect "<b></b>".
        EXPECT_EQ(title(*dialog), "<b>" + std::string(row.title) + "</b>");
        EXPECT_EQ(message(*dialog), row.message != nullptr ? row.message : narrow(NGFxGUI::kTestDialogMessage));
        // A caption too long for its button is cut to fit.
        if (*row.ok != '\0') {
            EXPECT_TRUE(isLabel(label(dialog->okButton()), row.ok)) << label(dialog->okButton());
        }
        if (*row.cancel != '\0') {
            EXPECT_TRUE(isLabel(label(dialog->cancelButton()), row.cancel)) << label(dialog->cancelButton());
        }
        EXPECT_EQ(dialog->buttonFlags(), row.flags);
        // The flags and the clips are checked separately, because a dialog could hold the right
        // flags without having applied them to its buttons.
        EXPECT_EQ(shown(*dialog, "button_ok"), (row.flags & 1) != 0);
        EXPECT_EQ(shown(*dialog, "button_cancel"), (row.flags & 2) != 0);
        // The fallback is -1 because 0 is black, and a missing field must not pass for a blackened
        // one.
        const double colour = dialog->getVariableNumber("dialog.mctext.textfeld.textColor", -1.0);
        if (row.blackMessage) {
            EXPECT_EQ(colour, 0.0);
        } else {
            EXPECT_NE(colour, 0.0) << "the movie's colour stays";
        }
        EXPECT_EQ(dialog->movie()->activeScreen(), dialog);
        // Closes the dialog before the next row, so the table does not pile up open movies. The
        // dialog pointer must not be used after this.
        player->removeMovie(dialog->movie());
    }
}

TEST_F(GenericDialogTest, EveryDialogClassIsAGenericDialogOfItsOwnIdAndNoOther)
{
    GuiGenericDialog* dialog = open("RejectEldermanCandidateDialog");
    ASSERT_NE(dialog, nullptr);
    for (const std::uint32_t id : {0x004EEF31u, 0x35AFD539u, 0xCF462907u, 0xA62F3F7Fu, 0xCC5B1DB1u, 0xF9EDF17Eu,
                                   0x0242E044u}) {
        EXPECT_TRUE(dialog->isA(id)) << std::hex << id;
        // The cast by id must give the same object for each id that isA() accepts, so both have to
        // agree on the whole chain of base classes.
        EXPECT_EQ(dialog->cast(id), dialog);
    }
    // Two dialog classes that share the same bases are still strangers to each other: isA()
    // refuses the one and the cast to the other gives null.
    EXPECT_FALSE(dialog->isA(NGFxGUI::GuiTestDialog::kTypeId));
    EXPECT_EQ(dialog->cast(NGFxGUI::QuitGameDialog::kTypeId), nullptr);
}

TEST_F(GenericDialogTest, NamesWithoutFactoryGiveAPlainElementThatCannotBeAnswered)
{
    for (const char* name : {"NoResearchDialog", "NetworkUserNameOk"}) {
        SCOPED_TRACE(name);
        // Uses openMovie() and not open(), since the movie does open but its element is no generic
        // dialog, for which open() would give null.
        GuiMovieBase* movie = openMovie(name);
        ASSERT_NE(movie, nullptr);
        NGFxGUI::GuiElement* element = movie->findElement(NGFxGUI::crc32(CGFxPlayer::kGenericDialogPath));
        ASSERT_NE(element, nullptr);
        EXPECT_STREQ(element->typeName(), "GuiFocusElement");
        auto* focus = dynamic_cast<NGFxGUI::GuiFocusElement*>(element);
        ASSERT_NE(focus, nullptr);
        // The right button makes a real dialog answer by itself. The frame after it gives a posted
        // message the chance to arrive before the answers are checked.
        focus->onMouseUp(GuiGenericDialog::kRightMouseButton, 0.0, 0.0);
        frame(0.1f);
    }
    EXPECT_TRUE(host.answers.empty());
}

// Layouts of the button flags with the authored buttons at x 130 (OK) and 320 (Cancel).
TEST_F(GenericDialogTest, TheButtonFlagsPlaceTheButtonsAndDecideTheRightButtonsAnswer)
{
    struct Case {
        const char* className;
        double okX;
        double cancelX;
        // Cancel wins whenever it is shown, OK answers if it is alone, and null means that a
        // dialog without buttons gives no answer.
        const char* rightButton;
    };
    // A lone button moves to the middle, (130 + 320) / 2 = 225. With no buttons both rules apply
    // in turn: Cancel goes to 225 first, then OK goes halfway between 130 and that, (130 + 225) /
    // 2 = 177.5. The result therefore depends on Cancel being placed first.
    const Case cases[] = {
        {"QuitGameDialog", 130.0, 320.0, "cancel"},
        {"ControlAssignmentDialog", 130.0, 225.0, "cancel"},
        {"OfficeCreatedDialog", 225.0, 320.0, "ok"},
        {"NetworkWaitingForServer", 177.5, 225.0, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.className);
        // The host is shared by all rows, so answers left from the row before would spoil the
        // comparison.
        host.answers.clear();
        GuiGenericDialog* dialog = open(row.className);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(number(*dialog, "button_ok._x"), row.okX);
        EXPECT_EQ(number(*dialog, "button_cancel._x"), row.cancelX);
        // Another button is still reported as handled, although it leads to no answer.
        EXPECT_TRUE(dialog->onMouseUp(1, 0.0, 0.0)) << "handled";
        EXPECT_TRUE(host.answers.empty()) << "only the right button answers";
        dialog->onMouseUp(GuiGenericDialog::kRightMouseButton, 0.0, 0.0);
        EXPECT_EQ(host.answers, row.rightButton != nullptr ? Lines{row.rightButton} : Lines{});
        player->removeMovie(dialog->movie());
    }
}

TEST_F(GenericDialogTest, TheButtonsAndBackgroundFollowTheMessagesBottomAndTheDialogIsCentred)
{
    GuiGenericDialog* dialog = open("QuitGameDialog");
    ASSERT_NE(dialog, nullptr);
    // The message's height depends on its text and font, so the test measures its lower edge and
    // expects everything below it relative to that.
    const double bottom = number(*dialog, "mctext._y") + number(*dialog, "mctext._height");
    EXPECT_GT(bottom, 0.0);
    EXPECT_EQ(number(*dialog, "button_ok._y"), bottom + 25.0);
    EXPECT_EQ(number(*dialog, "button_cancel._y"), bottom + 25.0);
    // The background's mask, middle part and lower edge each follow the message with a fixed
    // distance of their own. A longer message stretches the frame and moves the buttons with it.
    EXPECT_EQ(number(*dialog, "bg.mask._height"), bottom + 53.0);
    EXPECT_EQ(number(*dialog, "bg.middle._height"), bottom - 27.0);
    EXPECT_EQ(number(*dialog, "bg.bottom._y"), bottom + 33.0);
    EXPECT_EQ(dialog->dialogWidth(), 600.0);
    // Half of the 600 wide dialog to the left of the middle, 960 - 300 = 660.
    EXPECT_EQ(number(*dialog, "_x"), 960.0 - 300.0);
    // The dialog's height is the top of the lower edge, bottom + 33, plus 40. The result is cut to
    // a whole number: with a bottom of 200 it is 600 - 273 / 2 = 463.5, which becomes 463.
    EXPECT_EQ(number(*dialog, "_y"), static_cast<double>(static_cast<std::int64_t>(600.0 - (bottom + 33.0 + 40.0) / 2.0)));

    // The display shrinks: the player says so on its queue and the open dialog centres again.
    player->displayWidth = 1280;
    // Both sizes are set before the message is posted, because the dialog centres by the player's
    // sizes when the message arrives. The new middle is 640, 360.
    player->displayHeight = 720;
    player->messageQueue().post(*Core::makeRef<Core::Message>(CGFxPlayer::kViewportChangedMessage));
    // The queue is emptied by hand, so the dialog has to centre without a frame step.
    player->messageQueue().dispatchAll();
    EXPECT_EQ(number(*dialog, "_x"), 640.0 - 300.0);
    EXPECT_EQ(number(*dialog, "_y"), static_cast<double>(static_cast<std::int64_t>(360.0 - (bottom + 33.0 + 40.0) / 2.0)));
}

TEST_F(GenericDialogTest, TheButtonsPressedGiveTheirAnswersForTheDialogsMovie)
{
    GuiGenericDialog* dialog = open("QuitGameDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->okButton()->press(true);
    // The button's press reaches the dialog through the movie's queue, so the answer is there only
    // after a frame.
    frame(0.01f);
    EXPECT_EQ(host.answers, Lines{"ok"});
    EXPECT_EQ(host.answeredMovie, dialog->movie());
    // The same dialog can be pressed again because the recording host does not close it. A second
    // answer is added to the first.
    dialog->cancelButton()->press(true);
    frame(0.01f);
    EXPECT_EQ(host.answers, (Lines{"ok", "cancel"}));
}

TEST_F(GenericDialogTest, ThePriceColourAndTheButtonsFollowThePlayersGold)
{
    // Templates with numbered placeholders make visible which value lands where. The price is put
    // into its own template first, 2500 becoming "2500 G", and then enters the message as one
    // value.
    host.texts["ID_GUI_OFFICE_RELOCATION_CHECK"] = "%1 <font color='#%2'>%3</font>";
    host.texts["ID_GUI_BUILDING_DIALOG_BUY"] = "%1 %2 %3 <font color='#%4'>%5</font>";
    host.texts["ID_GUI_NUM_PLAYER_GOLD"] = "%1 G";
    host.facts.otherTownName = u"Visby";
    host.facts.firstName = u"Jan";
    host.facts.lastName = u"Ohm";
    // The rows sit on both sides of the limit. Gold equal to the price is enough and gives black.
    // One less gives 990000, and the relocation dialog then also loses its OK button (flags 2),
    // while the buying dialog keeps both buttons (flags 3).
    struct Case {
        const char* className;
        std::int64_t gold;
        std::int64_t amount;
        std::string message;
        std::uint32_t flags;
    };
    // Kind 62's amount is the rank table's value: the cost is 5 × 1000 / 2.
    const Case cases[] = {
        {"GuiKontorRelocationCheck", 2500, 1000, "Visby <font color='#000000'>2500 G</font>", 3},
        {"GuiKontorRelocationCheck", 2499, 1000, "Visby <font color='#990000'>2500 G</font>", 2},
        {"BuyBuildingDialog", 800, 800, "Jan Ohm Visby <font color='#000000'>800 G</font>", 3},
        {"BuyBuildingDialog", 799, 800, "Jan Ohm Visby <font color='#990000'>800 G</font>", 3},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.className) + " " + std::to_string(row.gold));
        // Gold and amount are read while the dialog is filled, so they have to be set before it is
        // opened.
        host.facts.gold = row.gold;
        host.facts.amount = row.amount;
        GuiGenericDialog* dialog = open(row.className);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(message(*dialog), row.message);
        EXPECT_EQ(dialog->buttonFlags(), row.flags);
        player->removeMovie(dialog->movie());
    }
}

TEST_F(GenericDialogTest, TheFillsChooseTheirTextsByTheFacts)
{
    host.texts["ID_GUI_SHIPYARD_DIALOG_CONFIRM_BUILD"] = "%1.%2.%3";
    // The month ids count from zero, so month 3 looks for number 02.
    host.texts["ID_GUI_MONTH_SHORT_02"] = "Mar";
    host.facts.day = 7;
    host.facts.month = 3;
    host.facts.year = 1402;
    GuiGenericDialog* dialog = open("GuiWerftConfirmBuildDialog");
    ASSERT_NE(dialog, nullptr);
    // The day is padded to two digits, so 7 becomes "07", while the year goes in as it is.
    EXPECT_EQ(message(*dialog), "07.Mar.1402");

    // Clears the date facts, so that each part of this test starts from the defaults.
    host.facts = {};
    host.facts.missionTitle = u"Pirates";
    host.facts.missionText = u"Hunt them";
    host.facts.missionButton1 = u"Accept";
    // The number of mission buttons decides the flags: 1 leaves only OK, 2 adds Cancel with the
    // second button's text.
    host.facts.missionButtons = 1;
    dialog = open("MissionDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(title(*dialog), "<b>Pirates</b>");
    EXPECT_EQ(label(dialog->okButton()), "Accept");
    EXPECT_EQ(dialog->buttonFlags(), 1u) << "one mission button: only OK";
    host.facts.missionButtons = 2;
    host.facts.missionButton2 = u"Decline";
    // Filling happens once per opening, so the changed facts need a new dialog. The earlier one
    // simply stays open behind it.
    dialog = open("MissionDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->buttonFlags(), 3u);
    EXPECT_EQ(label(dialog->cancelButton()), "Decline");

    host.facts = {};
    // Type 49 switches both the title and the message to the residence wording.
    host.facts.buildingType = 49;
    dialog = open("SellBuildingDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(title(*dialog), "<b>ID_GUI_BUILDING_DIALOG_RESIDENCE_SELL_TITLE</b>");
    EXPECT_EQ(message(*dialog), "ID_GUI_BUILDING_DIALOG_RESIDENCE_SELL");
    host.facts.buildingType = 3;
    // Together with type 3 the flag selects another message for buying. The table above shows the
    // ordinary one, taken when the facts are at their defaults.
    host.facts.flag = true;
    dialog = open("BuyBuildingDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(message(*dialog), "ID_GUI_BUILDING_DIALOG_SUPERFACTORY_BUY");

    // The rows show an order of precedence. First side type 3 decides even when the town defence
    // is set, and the town defence decides before the retreat level is looked at. Levels 0, 1 and
    // 2 have texts of their own, and a level without one, such as 6, gives the dash.
    struct Abort {
        std::int32_t first;
        bool townDefence;
        std::int32_t retreat;
        const char* title;
        const char* message;
    };
    const Abort aborts[] = {
        {3, true, 0, "ID_GUI_SEABATTLE_ABORT_TITLE_ABSOLUTE_SURRENDER", "ID_GUI_SEABATTLE_ABORT_TEXT_BUNTHE_KUH"},
        {0, true, 0, "ID_GUI_SEABATTLE_ABORT_TITLE_ABSOLUTE_SURRENDER", "ID_GUI_SEABATTLE_ABORT_TEXT_TOWN_DEFENSE"},
        {0, false, 0, "ID_GUI_SEABATTLE_ABORT_TITLE_WHITE_FLAG", "ID_GUI_SEABATTLE_ABORT_TEXT_WHITE_FLAG"},
        {0, false, 1, "ID_GUI_SEABATTLE_ABORT_TITLE_SURRENDER", "ID_GUI_SEABATTLE_ABORT_TEXT_SURRENDER"},
        {0, false, 2, "ID_GUI_SEABATTLE_ABORT_TITLE_ABSOLUTE_SURRENDER", "ID_GUI_SEABATTLE_ABORT_TEXT_ABSOLUTE_SURRENDER"},
        {0, false, 6, "ID_DASH", "ID_DASH"},
    };
    for (const Abort& row : aborts) {
        SCOPED_TRACE(row.message);
        // Starts every row from the defaults, so only the three facts set below can influence the
        // texts.
        host.facts = {};
        host.facts.firstSideType = row.first;
        host.facts.townDefence = row.townDefence;
        host.facts.retreatLevel = row.retreat;
        dialog = open("SeabattleAbortDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(title(*dialog), "<b>" + std::string(row.title) + "</b>");
        EXPECT_EQ(message(*dialog), row.message);
    }
}

TEST_F(GenericDialogTest, PeerNamesAreEscapedAndCappedBeforeTheyEnterTheMessage)
{
    host.texts["ID_GUI_NETWORK_JOIN_REQUEST_TEXT"] = "%1 wants to join";
    host.texts["ID_GUI_NETWORK_CLIENT_KICKED_TEXT2"] = "Kicked by %1";
    // The name holds every character that needs escaping near its start, and its tail makes it far
    // longer than the cap.
    host.facts.peerName = u"<font size='90'>Evil</font>&<a href=\"x\">" + std::u16string(100, u'x');
    GuiGenericDialog* dialog = open("NetworkClientJoinRequest");
    ASSERT_NE(dialog, nullptr);
    const std::string shownText = message(*dialog);
    EXPECT_EQ(shownText.find('<'), std::string::npos) << shownText;
    // The cap counts 32 characters of the raw name, which end at "<a h", and the escaping comes
    // after it. In the other order the cut could fall inside an entity such as &lt; and leave half
    // of it in the text.
    EXPECT_EQ(shownText, "&lt;font size=&#39;90&#39;&gt;Evil&lt;/font&gt;&amp;&lt;a h wants to join");
    // Opening the join request rings the bell, and exactly once.
    EXPECT_EQ(host.sounds, Lines{"vl/gui/menu/bell"});
    dialog = open("NetworkClientKicked");
    ASSERT_NE(dialog, nullptr);
    // With a peer name the dialog takes the text that has a place for it,
    // ID_GUI_NETWORK_CLIENT_KICKED_TEXT2. Without one it shows the plain text expected in the
    // table.
    EXPECT_EQ(message(*dialog).rfind("Kicked by &lt;font", 0), 0u);
}

TEST_F(GenericDialogTest, TheProgressDialogShowsTheShareAndCancelsAtFullProgress)
{
    host.texts["ID_GUI_NETWORK_SERVER_DATA_PROGRESS"] = "Loading %1";
    // Set before the dialog is opened, because the first text and bar width are already taken from
    // it while it is filled.
    host.progress = 40;
    NGFxGUI::GuiConnectToServer* dialog = openConnect();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(message(*dialog), "Loading 40%");
    // The bar is 207 wide when full, so 40 percent gives 82.8.
    EXPECT_DOUBLE_EQ(number(*dialog, "progress.bar._width"), 0.4 * 207.0);
    EXPECT_EQ(dialog->buttonFlags(), 2u);
    EXPECT_EQ(label(dialog->cancelButton()), "ID_GUI_CANCEL");
    // Unlike the generic dialogs, this one measures the height of the text itself and not of the
    // clip around it.
    const double bottom = number(*dialog, "mctext._y") + number(*dialog, "mctext.textfeld.textHeight");
    EXPECT_EQ(number(*dialog, "progress._y"), bottom);
    // The progress bar sits right under the text, so the button and the lower edge are 25 further
    // down than in the generic layout: 50 and 58 where that has 25 and 33.
    EXPECT_EQ(number(*dialog, "button_cancel._y"), bottom + 50.0);
    EXPECT_EQ(number(*dialog, "bg.bottom._y"), bottom + 58.0);

    frame(0.1f);
    EXPECT_TRUE(host.answers.empty());
    // The dialog asks the host again in each frame step, so changing this value is all that is
    // needed to move it on.
    host.progress = 75;
    frame(0.1f);
    EXPECT_EQ(message(*dialog), "Loading 75%");
    EXPECT_TRUE(host.answers.empty());
    host.progress = 100;
    frame(0.1f);
    // Reaching 100 closes the wait with a cancel in the same frame that shows the full value.
    EXPECT_EQ(host.answers, Lines{"cancel"});
    EXPECT_EQ(message(*dialog), "Loading 100%");
}

TEST_F(GenericDialogTest, TheProgressDialogWithoutAReportCancelsOnTheNextFrame)
{
    host.progress = -1;
    NGFxGUI::GuiConnectToServer* dialog = openConnect();
    ASSERT_NE(dialog, nullptr);
    // A missing report is taken as complete, so the dialog does not wait for a connection that
    // nobody reports on.
    EXPECT_EQ(dialog->progress(), 100);
    // Filling the dialog does not answer by itself. The answer belongs to the frame step, when the
    // movie is fully opened.
    EXPECT_TRUE(host.answers.empty());
    frame(0.1f);
    EXPECT_EQ(host.answers, Lines{"cancel"});
}

TEST_F(GenericDialogTest, TheOptionsQuestionAnswersNoByItselfAfterFourteenSeconds)
{
    // open() gives the common base class, and the remaining time is known only to this one.
    auto* dialog = dynamic_cast<NGFxGUI::KeepOptionsDialog*>(open("KeepOptionsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->remainingTime(), 15.0f);
    // Four quarters make each second, and 0.25 adds up exactly in a float, so the times can be
    // compared for equality. After 13 seconds 15 - 13 = 2 are left and nothing has been answered.
    for (int second = 1; second <= 13; ++second) {
        frame(0.25f);
        frame(0.25f);
        frame(0.25f);
        frame(0.25f);
    }
    EXPECT_EQ(dialog->remainingTime(), 2.0f);
    EXPECT_TRUE(host.answers.empty());
    // This is the fourteenth second. The answer comes as the remaining time falls from 2 to 1, so
    // the count does not run down to 0.
    for (int quarter = 0; quarter < 4; ++quarter) {
        frame(0.25f);
    }
    EXPECT_EQ(dialog->remainingTime(), 1.0f);
    EXPECT_EQ(host.answers, Lines{"cancel"}) << "No, once";
}

} // namespace
} // namespace GuiTest
