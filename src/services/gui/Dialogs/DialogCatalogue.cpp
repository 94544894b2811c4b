/*
 * Gives the generic dialogs their contents: a fill method picks text ids for title, message and
 * button labels, inserts the current facts where the message has values, and hands the result to
 * show together with the button flags. Dialogs whose wording is fixed are stamped out by one
 * macro, while those that insert values or choose between texts are written out. Labels and flags
 * have to agree, since a label alone does not ask for its button. At the end the dialog list is
 * expanded into one factory function per dialog entry, which makes the objects these fills belong
 * to.
 */
#include "services/gui/Dialogs/DialogCatalogue.h"

#include "services/gui/Dialogs/GuiConnectToServer.h"
#include "services/gui/Dialogs/KeepOptionsDialog.h"
#include "services/gui/GuiDialogFactories.h"

#include <cstdio>
#include <string>

namespace NGFxGUI {

namespace {

// Short names for the button bits that show takes as flags. They combine with OR, so kBoth asks
// for the two buttons together and a plain 0 asks for neither.
constexpr std::uint32_t kOk = GuiGenericDialog::kOkButton;
constexpr std::uint32_t kCancel = GuiGenericDialog::kCancelButton;
constexpr std::uint32_t kBoth = kOk | kCancel;
// Passed as the last argument of show where the message is not to be written black. Fills that
// leave the argument out get the default of show instead, so leaving it out is not the same
// decision as writing kKeepColour.
constexpr bool kKeepColour = false;
// The building type that has its own wording. The sell and buy dialogs compare the facts'
// buildingType with it, and other types get the general building texts.
constexpr std::int32_t kResidence = 49;

// Plain digits without grouping, a leading minus kept: 1400 gives "1400". Amounts of money go
// through gold() instead; this one serves years and bare counts.
std::u16string decimal(std::int64_t value) { return asciiText(std::to_string(value)); }

// Pads to at least two digits and does not cut longer values: 7 gives "07", 12 gives "12", 123
// gives "123". The buffer has room for the ten digits of the largest 32-bit value and the
// terminator.
std::u16string twoDigits(std::uint32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02u", value);
    return asciiText(digits);
}

} // namespace

// A fill that only shows fixed texts: title id, message id, OK and Cancel label ids (none:
// the button keeps its label), the flags and whether the message is written black.
#define MERCHANT_FIXED_DIALOG(Class, Title, Message, Ok, Cancel, Flags, Black)                                        \
    void Class::fill()                                                                                                 \
    {                                                                                                                  \
        const char* ok = Ok;                                                                                           \
        const char* cancel = Cancel;                                                                                   \
        show(text(Title), text(Message), ok != nullptr ? text(ok) : u"", cancel != nullptr ? text(cancel) : u"",       \
             Flags, Black);                                                                                            \
    }

// Game, save and options.
MERCHANT_FIXED_DIALOG(QuitGameDialog, "ID_GUI_EXIT_GAME", "ID_GUI_QUIT_GAME_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", kBoth,
                      true)
MERCHANT_FIXED_DIALOG(BackToWindowsDialog, "ID_GUI_BACK_TO_WINDOWS_TITLE", "ID_GUI_BACK_TO_WINDOWS_TEXT", "ID_GUI_OK",
                      "ID_GUI_CANCEL", kBoth, true)
MERCHANT_FIXED_DIALOG(BackToWindowsMainMenuDialog, "ID_GUI_BACK_TO_WINDOWS_TITLE", "ID_GUI_BACK_TO_WINDOWS_TEXT_2",
                      "ID_GUI_OK", "ID_GUI_CANCEL", kBoth, true)
MERCHANT_FIXED_DIALOG(ControlAssignmentDialog, "ID_GUI_DIALOG_CONTROLASSIGNMENT_TITLE",
                      "ID_GUI_DIALOG_CONTROLASSIGNMENT_TEXT", nullptr, "ID_GUI_CANCEL", kCancel, true)
// Sea battles.
MERCHANT_FIXED_DIALOG(SeabattleResultDefault, "ID_DASH", "ID_DASH", "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(SeabattleInfoDialog, "ID_LOG_TIP_16_TITLE", "ID_LOG_TIP_16_TEXT", "ID_GUI_OK", nullptr, kOk,
                      kKeepColour)
MERCHANT_FIXED_DIALOG(SeabattleHelpDialog, "ID_GUI_SEABATTLE_HELP_TITLE", "ID_GUI_SEABATTLE_HELP_TEXT", "ID_GUI_OK",
                      nullptr, kOk, kKeepColour)
// Buildings, shipyard, research and cart depot.
MERCHANT_FIXED_DIALOG(DemolishBuildingDialog, "ID_GUI_BUILDING_DIALOG_DEMOLISH_TITLE", "ID_GUI_BUILDING_DIALOG_DEMOLISH",
                      "ID_GUI_OK", "ID_GUI_CANCEL", kBoth, true)
MERCHANT_FIXED_DIALOG(GuiWerftAlreadyBuildDialog, "ID_GUI_SHIPYARD_DIALOG_TITLE", "ID_GUI_SHIPYARD_DIALOG_INBUILD",
                      "ID_GUI_OK", nullptr, kOk, true)
MERCHANT_FIXED_DIALOG(CancelResearchDialog, "ID_GUI_UNIVERSITY_DIALOG_CANCEL_TITLE",
                      "ID_GUI_UNIVERSITY_DIALOG_CANCEL_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", kBoth, true)
MERCHANT_FIXED_DIALOG(GuiCarDepotConfirmDisassemblyDialog, "ID_GUI_CART_CONFIRM_DISASSEMBLY_TITLE",
                      "ID_GUI_CART_CONFIRM_DISASSEMBLY_TEXT", "ID_GUI_OK", "ID_GUI_CANCEL", kBoth, kKeepColour)
// Town, guild and office politics.
MERCHANT_FIXED_DIALOG(OkEldermanCandidateDialog, "ID_GUI_GUILDHALL_ALDERMAN_TITLE", "ID_GUI_GUILDHALL_ALDERMAN_OK",
                      "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(RejectMayorCandidateRangDialog, "ID_GUI_TOWNHALL_GENERIC_DIALOG_CITIZEN_TITLE",
                      "ID_GUI_TOWNHALL_GENERIC_DIALOG_REJECT_RANG", "ID_GUI_OK", nullptr, kOk, true)
MERCHANT_FIXED_DIALOG(TownGateRankTooLowDialog, "ID_GUI_TOWNGATE_DIALOG_RANK_TITLE", "ID_GUI_TOWNGATE_DIALOG_RANK",
                      "ID_GUI_OK", nullptr, kOk, true)
// Convoys, missions, expeditions and cart trains.
MERCHANT_FIXED_DIALOG(SelectedShipHintDialog, "ID_GUI_HINT", "ID_GUI_SHIP_ORDER_HINT", "ID_GUI_KONVOI_CREATE",
                      "ID_GUI_OK", kBoth, true)
MERCHANT_FIXED_DIALOG(CancelSiegeDialog, "ID_GUI_SIEGE_CANCEL_TITLE", "ID_GUI_SIEGE_CANCEL_TEXT", "ID_GUI_OK",
                      "ID_GUI_CANCEL", kBoth, kKeepColour)
MERCHANT_FIXED_DIALOG(CancelBlockadeDialog, "ID_GUI_DEFENCE_CANCEL_TITLE", "ID_GUI_DEFENCE_CANCEL_TEXT", "ID_GUI_OK",
                      "ID_GUI_CANCEL", kBoth, kKeepColour)
MERCHANT_FIXED_DIALOG(HideoutMissionDialog, "ID_GUI_HIDEOUT_MISSION_TITLE", "ID_GUI_HIDEOUT_MISSION_TEXT", "ID_GUI_OK",
                      nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(VillageMissionDialog, "ID_GUI_VILLAGE_MISSION_TITLE", "ID_GUI_VILLAGE_MISSION_TEXT", "ID_GUI_OK",
                      nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(AbortRepairDialog, "ID_GUI_SHIPYARD_CANCEL_REPAIR_TITLE", "ID_GUI_SHIPYARD_CANCEL_REPAIR_TEXT",
                      "ID_GUI_OK", "ID_GUI_CANCEL", kBoth, kKeepColour)
MERCHANT_FIXED_DIALOG(GuiExpeditionNoPrivilegeDialog, "ID_GUI_EXPEDITION_TITLE_INFO_NO_PRIVILEGE",
                      "ID_GUI_EXPEDITION_TEXT_INFO_NO_PRIVILEGE", "ID_GUI_OK", nullptr, kOk, true)
MERCHANT_FIXED_DIALOG(GuiExpeditionIllegalConvoyDialog, "ID_GUI_EXPEDITION_TITLE_INFO_ILLEGAL_CONVOY",
                      "ID_GUI_EXPEDITION_TEXT_INFO_ILLEGAL_CONVOY", "ID_GUI_OK", nullptr, kOk, true)
MERCHANT_FIXED_DIALOG(ConvoyDisbandDialog, "ID_GUI_KONVOI_TITLE_DISBAND", "ID_GUI_KONVOI_TEXT_DISBAND", "ID_GUI_OK",
                      "ID_GUI_CANCEL", kBoth, true)
// The dismantling question shares the cart train's texts.
MERCHANT_FIXED_DIALOG(TrekDisbandDialog, "ID_GUI_TREK_TITLE_DISBAND", "ID_GUI_TREK_TEXT_DISBAND", "ID_GUI_OK",
                      "ID_GUI_CANCEL", kBoth, true)
MERCHANT_FIXED_DIALOG(TrekDisbandSellDialog, "ID_GUI_TREK_TITLE_DISBAND", "ID_GUI_TREK_TEXT_DISBAND", "ID_GUI_OK",
                      "ID_GUI_CANCEL", kBoth, true)
// Network game and sign-in: the movie's colour stays.
MERCHANT_FIXED_DIALOG(NetworkClientRejected, "ID_GUI_NETWORK_CLIENT_REJECTED_TITLE",
                      "ID_GUI_NETWORK_CLIENT_REJECTED_TEXT", "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkClientDisconnectTimeout, "ID_GUI_NETWORK_CLIENT_CONNECTION_TITLE",
                      "ID_GUI_NETWORK_CLIENT_CONNECTION_TEXT", "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkUserNameInvalid, "ID_GUI_NETWORK_USERNAME_INVALID_TITLE", "ID_GUI_NETWORK_USERNAME_INVALID",
                      "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkUserNameInUse, "ID_GUI_NETWORK_USERNAME_IN_USE_TITLE", "ID_GUI_NETWORK_USERNAME_IN_USE",
                      "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkUserNameMissing, "ID_GUI_NETWORK_USERNAME_MISSING_TITLE", "ID_GUI_NETWORK_USERNAME_MISSING",
                      "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkUserNameFailed, "ID_GUI_NETWORK_USERNAME_FAILED_TITLE",
                      "ID_GUI_NETWORK_USERNAME_FAILED_TEXT", "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkSignedOff, "ID_GUI_NETWORK_SIGNED_OFF_TITLE", "ID_GUI_NETWORK_SIGNED_OFF_TEXT", "ID_GUI_OK",
                      nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkSignInFailed, "ID_GUI_NETWORK_SIGNIN_FAILED_TITLE", "ID_GUI_NETWORK_SIGNIN_FAILED_TEXT",
                      "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkOnlineUserName, "ID_GUI_NETWORK_ONLINE_USERNAME_TITLE",
                      "ID_GUI_NETWORK_ONLINE_USERNAME_TEXT", "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkOfflineUserName, "ID_GUI_NETWORK_OFFLINE_USERNAME_TITLE",
                      "ID_GUI_NETWORK_OFFLINE_USERNAME_TEXT", "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkUserAlreadyOnline, "ID_GUI_NETWORK_USER_ALREADY_ONLINE_TITLE",
                      "ID_GUI_NETWORK_USER_ALREADY_ONLINE", "ID_GUI_OK", nullptr, kOk, kKeepColour)
MERCHANT_FIXED_DIALOG(NetworkLoginNameMissing, "ID_GUI_NETWORK_LOGINNAME_MISSING_TITLE",
                      "ID_GUI_NETWORK_LOGINNAME_MISSING", "ID_GUI_OK", nullptr, kOk, kKeepColour)
#undef MERCHANT_FIXED_DIALOG

void GuiTestDialog::fill() { show(text("ID_GUI_WARNING"), kTestDialogMessage, kTestDialogOk, u"", kOk, kKeepColour); }

// Asks for no button at all, so the player cannot answer this dialog and it has to be closed from
// elsewhere. The Abort variant below shows the same message with a way out.
void NetworkWaitingForServer::fill()
{
    show(u"", text("ID_GUI_NETWORK_WAITING_FOR_SERVER"), u"", u"", 0, kKeepColour);
}

// The OK label is empty and its bit is unset, so Cancel is the one possible answer.
void NetworkWaitingForServerAbort::fill()
{
    show(u"", text("ID_GUI_NETWORK_WAITING_FOR_SERVER"), u"", text("ID_GUI_CANCEL"), kCancel, kKeepColour);
}

// Game, save and trade-route questions about a chosen name.
void GameLoadDialog::fill()
{
    // The button labelled Load is still the OK button: only its text changes, and the answer
    // arrives under the OK bit. The same holds for Delete and Save in the five dialogs that
    // follow.
    show(text("ID_GUI_WARNING"), textWith("ID_GUI_GAME_LOAD_WARNING", {facts().name}), text("ID_GUI_LOAD"),
         text("ID_GUI_CANCEL"), kBoth);
}

void GameDeleteDialog::fill()
{
    show(text("ID_GUI_WARNING"), textWith("ID_GUI_GAME_DELETE_WARNING", {facts().name}), text("ID_GUI_DELETE"),
         text("ID_GUI_CANCEL"), kBoth);
}

void GameOverwriteDialog::fill()
{
    show(text("ID_GUI_WARNING"), textWith("ID_GUI_GAME_SAVE_OVERWRITE", {facts().name}), text("ID_GUI_SAVE"),
         text("ID_GUI_CANCEL"), kBoth);
}

void TradeRouteLoadDialog::fill()
{
    show(text("ID_GUI_WARNING"), textWith("ID_GUI_ROUTE_WARNING_LOAD", {facts().name}), text("ID_GUI_LOAD"),
         text("ID_GUI_CANCEL"), kBoth);
}

void TradeRouteDeleteDialog::fill()
{
    show(text("ID_GUI_WARNING"), textWith("ID_GUI_ROUTE_WARNING_DELETE", {facts().name}), text("ID_GUI_DELETE"),
         text("ID_GUI_CANCEL"), kBoth);
}

void TradeRouteOverwriteDialog::fill()
{
    show(text("ID_GUI_WARNING"), textWith("ID_GUI_ROUTE_WARNING_OVERWRITE", {facts().name}), text("ID_GUI_SAVE"),
         text("ID_GUI_CANCEL"), kBoth);
}

// Sea battles.
void SeabattleAttackImpossibleDialog::fill()
{
    // Two values are handed to the text, the name and an empty one, so the second adds nothing
    // visible. The single button is the Cancel button under a Close label, so dismissing the
    // dialog counts as Cancel and not as OK.
    show(text("ID_GUI_ATTACK_IMPOSSIBLE"), textWith("ID_GUI_ATTACK_IMPOSSIBLE_TEXT", {facts().name, u""}), u"",
         text("ID_GUI_CLOSE"), kCancel);
}

// Picks the wording for giving up a battle by a fixed precedence: the type of the two sides first,
// then a town defence, and the retreat level last. With firstSideType 3, townDefence set and
// retreatLevel 0, the first branch wins and the other two facts have no say.
void SeabattleAbortDialog::fill()
{
    const DialogFacts values = facts();
    // The dashes remain when no branch matches, for example with a retreatLevel of 3 in a battle
    // that is neither of the special cases, so the dialog still opens with a valid title and
    // message.
    const char* title = "ID_DASH";
    const char* message = "ID_DASH";
    // One side of type 3 is enough, whichever of the two it is.
    if (values.firstSideType == 3 || values.secondSideType == 3) {
        title = "ID_GUI_SEABATTLE_ABORT_TITLE_ABSOLUTE_SURRENDER";
        message = "ID_GUI_SEABATTLE_ABORT_TEXT_BUNTHE_KUH";
    } else if (values.townDefence) {
        // This branch and the one above share the title of retreat level 2 and differ from it in
        // the message, so a change to that title's text shows up in three cases.
        title = "ID_GUI_SEABATTLE_ABORT_TITLE_ABSOLUTE_SURRENDER";
        message = "ID_GUI_SEABATTLE_ABORT_TEXT_TOWN_DEFENSE";
    } else if (values.retreatLevel == 0) {
        // From here the retreat level decides alone: 0 gives the white flag texts, 1 surrender and
        // 2 absolute surrender.
        title = "ID_GUI_SEABATTLE_ABORT_TITLE_WHITE_FLAG";
        message = "ID_GUI_SEABATTLE_ABORT_TEXT_WHITE_FLAG";
    } else if (values.retreatLevel == 1) {
        title = "ID_GUI_SEABATTLE_ABORT_TITLE_SURRENDER";
        message = "ID_GUI_SEABATTLE_ABORT_TEXT_SURRENDER";
    } else if (values.retreatLevel == 2) {
        title = "ID_GUI_SEABATTLE_ABORT_TITLE_ABSOLUTE_SURRENDER";
        message = "ID_GUI_SEABATTLE_ABORT_TEXT_ABSOLUTE_SURRENDER";
    }
    show(text(title), text(message), text("ID_GUI_OK"), text("ID_GUI_CANCEL"), kBoth, kKeepColour);
}

// Buildings and construction.
void OfficeCreatedDialog::fill()
{
    // Here the town name goes into the title and the message is fixed, the reverse of most dialogs
    // with a value.
    show(textWith("ID_GUI_BUILD_WELCOME_TITLE", {facts().townName}), text("ID_GUI_BUILD_WELCOME_MSG"), text("ID_GUI_OK"),
         u"", kOk);
}

void StaticBuildingCreatedDialog::fill()
{
    show(textWith("ID_GUI_BUILD_STATIC_BUILDING_TITLE", {facts().name}), text("ID_GUI_BUILD_STATIC_BUILDING_MSG"),
         text("ID_GUI_OK"), u"", kOk);
}

void UpgradeBuildingDialog::fill()
{
    // The amount is money, so it is formatted by gold() before it is inserted.
    show(text("ID_GUI_BUILD_UPGRADE_TITLE"), textWith("ID_GUI_BUILD_UPGRADE", {gold(facts().amount)}), text("ID_GUI_OK"),
         text("ID_GUI_CANCEL"), kBoth);
}

void WallCreatedDialog::fill()
{
    // The amount is inserted as bare digits here, not formatted as gold like the upgrade price
    // above. The OK button carries the Build label.
    show(text("ID_GUI_BUILD_WALL_CONFIRM_TITLE"), textWith("ID_GUI_BUILD_WALL_CONFIRM_MSG", {decimal(facts().amount)}),
         text("ID_GUI_BUILD"), text("ID_GUI_CANCEL"), kBoth);
}

void WallCreationImpossibleDialog::fill()
{
    // One flag chooses title and message together, so the two cannot disagree: set, they name the
    // logic requirement, unset, the gold one. Both buttons appear either way, and Back is the
    // answer under the OK bit.
    const bool logic = facts().flag;
    show(text(logic ? "ID_GUI_BUILD_REQUIREMENT_LOGIC_TITLE" : "ID_GUI_BUILD_REQUIREMENT_GOLD_TITLE"),
         text(logic ? "ID_GUI_BUILD_REQUIREMENT_LOGIC_MSG" : "ID_GUI_BUILD_REQUIREMENT_GOLD_MSG"), text("ID_GUI_BACK"),
         text("ID_GUI_CANCEL"), kBoth);
}

namespace {

// Shared by the sale question and the no-buyer notice, so both carry the same heading for the same
// building: type 49 gives the residence title and any other type the general one.
const char* sellTitle(std::int32_t type)
{
    return type == kResidence ? "ID_GUI_BUILDING_DIALOG_RESIDENCE_SELL_TITLE" : "ID_GUI_BUILDING_DIALOG_SELL_TITLE";
}

// The counterpart for purchases, used by the purchase question, the notice about missing gold and
// the one about a missing privilege.
const char* buyTitle(std::int32_t type)
{
    return type == kResidence ? "ID_GUI_BUILDING_DIALOG_RESIDENCE_BUY_TITLE" : "ID_GUI_BUILDING_DIALOG_BUY_TITLE";
}

} // namespace

void SellBuildingDialog::fill()
{
    // The facts are copied once, so type, names, town and price all describe the same moment.
    // Calling facts() for each value could mix two states if they changed in between.
    const DialogFacts values = facts();
    const char* message =
        values.buildingType == kResidence ? "ID_GUI_BUILDING_DIALOG_RESIDENCE_SELL" : "ID_GUI_BUILDING_DIALOG_SELL";
    // The names come first, then the other town's name, and the price last. That is the order in
    // which the values are handed to the text, so a reordering here has to be matched in the texts
    // of both message ids.
    show(text(sellTitle(values.buildingType)),
         textWith(message, {values.firstName, values.lastName, values.otherTownName, gold(values.amount)}),
         text("ID_GUI_OK"), text("ID_GUI_CANCEL"), kBoth);
}

void BuyBuildingDialog::fill()
{
    const DialogFacts values = facts();
    // The residence test comes first, so a building of type 49 gets the residence text even when
    // the flag is set. The flag matters for other types only, where it selects the superfactory
    // wording.
    const char* message = values.buildingType == kResidence ? "ID_GUI_BUILDING_DIALOG_RESIDENCE_BUY"
                          : values.flag                     ? "ID_GUI_BUILDING_DIALOG_SUPERFACTORY_BUY"
                                                            : "ID_GUI_BUILDING_DIALOG_BUY";
    // Having exactly the price counts as affordable: with a price of 5000, gold of 5000 gives
    // kAffordableColour and 4999 gives kTooDearColour. The comparison affects the colour alone;
    // both buttons are shown in either case.
    const std::u16string colour = values.gold < values.amount ? kTooDearColour : kAffordableColour;
    // The colour is a value of its own, placed directly before the price, so this text takes five
    // values where the sale text takes four. Dropping it would shift the price into the colour's
    // place.
    show(text(buyTitle(values.buildingType)),
         textWith(message, {values.firstName, values.lastName, values.otherTownName, colour, gold(values.amount)}),
         text("ID_GUI_OK"), text("ID_GUI_CANCEL"), kBoth, kKeepColour);
}

void BuyBuildingNotEnoughGoldDialog::fill()
{
    // A notice with nothing to decide, hence OK alone. Unlike the purchase question it ignores the
    // flag, so a superfactory gets the general building text here.
    const std::int32_t type = facts().buildingType;
    show(text(buyTitle(type)),
         text(type == kResidence ? "ID_GUI_BUILDING_DIALOG_RESIDENCE_BUY_NOGOLD" : "ID_GUI_BUILDING_DIALOG_BUY_NOGOLD"),
         text("ID_GUI_OK"), u"", kOk);
}

void SellBuildingNoBuyerDialog::fill()
{
    // Title and message are both chosen by the type, the title through the helper, so a new
    // special type has to be added in both places. The same applies to the privilege notice below.
    const std::int32_t type = facts().buildingType;
    show(text(sellTitle(type)),
         text(type == kResidence ? "ID_GUI_BUILDING_DIALOG_RESIDENCE_SELL_NOBUYER"
                                 : "ID_GUI_BUILDING_DIALOG_SELL_NOBUYER"),
         text("ID_GUI_OK"), u"", kOk);
}

void BuyBuildingNoPrivilegeDialog::fill()
{
    const std::int32_t type = facts().buildingType;
    show(text(buyTitle(type)),
         text(type == kResidence ? "ID_GUI_BUILDING_DIALOG_RESIDENCE_BUY_NOPRIVILEGE"
                                 : "ID_GUI_BUILDING_DIALOG_BUY_NOPRIVILEGE"),
         text("ID_GUI_OK"), u"", kOk);
}

void GuiWerftCancelBuildDialog::fill()
{
    // Shares its title with the fixed notice about a ship already in construction, and inserts the
    // amount formatted as gold.
    show(text("ID_GUI_SHIPYARD_DIALOG_TITLE"), textWith("ID_GUI_SHIPYARD_DIALOG_CANCEL", {gold(facts().amount)}),
         text("ID_GUI_OK"), text("ID_GUI_CANCEL"), kBoth);
}

void GuiWerftConfirmBuildDialog::fill()
{
    const DialogFacts values = facts();
    char month[32];
    // The month text ids count from 00 while the facts count months from 1, so month 3 becomes
    // ID_GUI_MONTH_SHORT_02 and month 12 ends in 11. The result is a text id, which still has to
    // pass through text() before it can be shown.
    std::snprintf(month, sizeof month, "ID_GUI_MONTH_SHORT_%02u", values.month - 1);
    // The date is handed over in three parts, so the localised text decides how they are arranged:
    // day 5 of month 3 in 1400 arrives as "05", the short month name and "1400".
    show(text("ID_GUI_SHIPYARD_HEAD_CONSTRUCTION"),
         textWith("ID_GUI_SHIPYARD_DIALOG_CONFIRM_BUILD", {twoDigits(values.day), text(month), decimal(values.year)}),
         text("ID_GUI_OK"), text("ID_GUI_CANCEL"), kBoth);
}

void GuiCarDepotConfirmBuildDialog::fill()
{
    // Takes the date as one finished text from the facts, unlike the shipyard question above,
    // which builds it from day, month and year.
    show(text("ID_GUI_CART_CONFIRM_BUILD_TITLE"), textWith("ID_GUI_CART_CONFIRM_BUILD_TEXT", {facts().dateText}),
         text("ID_GUI_OK"), text("ID_GUI_CANCEL"), kBoth, kKeepColour);
}

void GuiCarDepotConfirmCancelBuildDialog::fill()
{
    std::u16string message = text("ID_GUI_CART_CONFIRM_CANCEL_BUILD_TEXT");
    // The number is put in by the dialog host and not by textWith, so without a host the message
    // is shown as it stands, with no number inserted. The message is moved into the call and
    // replaced by what comes back, so it must not be read between the two.
    if (DialogHost* dialogs = host()) {
        message = dialogs->insertNumber(std::move(message), facts().amount, 1);
    }
    show(text("ID_GUI_CART_CONFIRM_CANCEL_BUILD_TITLE"), message, text("ID_GUI_OK"), text("ID_GUI_CANCEL"), kBoth,
         kKeepColour);
}

// Town, guild and office politics.
void RejectEldermanCandidateDialog::fill()
{
    // The first value is itself a localised text, the name of one fixed rank, so it follows the
    // language. The second is the amount in bare digits.
    show(text("ID_GUI_GUILDHALL_ALDERMAN_TITLE"),
         textWith("ID_GUI_GUILDHALL_ALDERMAN_NO", {text("ID_GUI_PLAYER_RANK_08"), decimal(facts().amount)}),
         text("ID_GUI_OK"), u"", kOk, kKeepColour);
}

void RejectMayorCandidateTownDialog::fill()
{
    show(text("ID_GUI_TOWNHALL_GENERIC_DIALOG_CITIZEN_TITLE"),
         textWith("ID_GUI_TOWNHALL_GENERIC_DIALOG_REJECT_TOWN", {facts().townName}), text("ID_GUI_OK"), u"", kOk);
}

void AcceptMayorCandidateDialog::fill()
{
    show(text("ID_GUI_TOWNHALL_GENERIC_DIALOG_CITIZEN_TITLE"),
         textWith("ID_GUI_TOWNHALL_GENERIC_DIALOG_CANDIDATE_MAYOR", {facts().townName}), text("ID_GUI_OK"), u"", kOk);
}

void TownGateReputationTooLowDialog::fill()
{
    show(text("ID_GUI_TOWNGATE_DIALOG_REPUTATION_TITLE"),
         textWith("ID_GUI_TOWNGATE_DIALOG_REPUTATION", {facts().townName}), text("ID_GUI_OK"), u"", kOk);
}

void TownGateOfficeRequiredDialog::fill()
{
    show(text("ID_GUI_TOWNGATE_DIALOG_OFFICE_TITLE"), textWith("ID_GUI_TOWNGATE_DIALOG_OFFICE", {facts().townName}),
         text("ID_GUI_OK"), u"", kOk);
}

void GuildJoinedDialog::fill()
{
    // The town name is passed twice because values are handed over by position and this text takes
    // it in two places. Removing the repetition as a duplicate would leave the last place without
    // a value.
    const DialogFacts values = facts();
    show(text("ID_GUI_GUILDHALL_JOINED_TITLE"),
         textWith("ID_GUI_GUILDHALL_JOINED_MSG",
                  {values.name, values.firstName, values.lastName, values.townName, values.townName}),
         text("ID_GUI_OK"), u"", kOk);
}

void DepartmentUpgradeTownDialog::fill()
{
    // The flag switches between two messages under the same title, and both take the town name as
    // their one value.
    const DialogFacts values = facts();
    show(text("ID_GUI_TOWNHALL_AMT_UPGRADE"),
         textWith(values.flag ? "ID_GUI_TOWNHALL_AMT_UPGRADE_IN_PROGRESS" : "ID_GUI_TOWNHALL_AMT_UPGRADE_IN_PROGRESS2",
                  {values.townName}),
         text("ID_GUI_OK"), u"", kOk);
}

void DepartmentGuaranteeLimitDialog::fill()
{
    show(text("ID_GUI_TOWNHALL_GURANTEE_TITLE"), textWith("ID_GUI_TOWNHALL_AMT_GUARANTEE_LIMIT", {facts().townName}),
         text("ID_GUI_OK"), u"", kOk);
}

void GuiTownhallDefenceDialog::fill()
{
    show(text("ID_GUI_TOWNHALL_AUSLIEGERDLG_TITLE"), textWith("ID_GUI_TOWNHALL_AUSLIEGERDLG_TEXT", {facts().name}),
         text("ID_GUI_OK"), u"", kOk, kKeepColour);
}

void GuiKontorRelocationInvalid::fill()
{
    // This dialog and the two after it form one group: they share the title id and put the other
    // town's name into it. A change to that title's values has to be made in all three.
    const DialogFacts values = facts();
    show(textWith("ID_GUI_OFFICE_RELOCATION_TITLE", {values.otherTownName}),
         textWith("ID_GUI_OFFICE_RELOCATION_INVALID", {values.otherTownName}), text("ID_GUI_OK"), u"", kOk);
}

void GuiKontorRelocationCheck::fill()
{
    const DialogFacts values = facts();
    // The facts' amount is the player's value of the rank table.
    const std::int64_t cost = 5 * values.amount / 2;
    // The cost is two and a half times the amount, multiplied before halving so that only the last
    // half is dropped: 1001 gives 5005 / 2 = 2502. Gold equal to the cost is enough, so 2502 can
    // pay and 2501 cannot.
    const bool affordable = values.gold >= cost;
    // The same comparison sets the colour of the price and the buttons. When the player cannot
    // pay, the label of the confirm button is still passed but its bit is missing, so Cancel is
    // the only answer offered.
    show(textWith("ID_GUI_OFFICE_RELOCATION_TITLE", {values.otherTownName}),
         textWith("ID_GUI_OFFICE_RELOCATION_CHECK",
                  {values.otherTownName, affordable ? kAffordableColour : kTooDearColour, gold(cost)}),
         text("ID_GUI_OFFICE_RELOCATION_CHECK_BUTTON"), text("ID_GUI_CANCEL"), affordable ? kBoth : kCancel);
}

void GuiKontorRelocationResponse::fill()
{
    // Two towns appear in the message, the home town first and the other one second, while the
    // title names the other town alone.
    const DialogFacts values = facts();
    show(textWith("ID_GUI_OFFICE_RELOCATION_TITLE", {values.otherTownName}),
         textWith("ID_GUI_OFFICE_RELOCATION_RESPONSE", {values.homeTownName, values.otherTownName}), text("ID_GUI_OK"),
         u"", kOk);
}

// Missions.
void MissionDialog::fill()
{
    // The texts arrive finished in the facts and are shown without any lookup by id. A button
    // count below 2, including 0, gives OK alone, so a mission dialog can always be answered.
    const DialogFacts values = facts();
    show(values.missionTitle, values.missionText, values.missionButton1, values.missionButton2,
         values.missionButtons >= 2 ? kBoth : kOk);
}

void CancelMissionDialog::fill()
{
    // The flag is read from one copy of the facts for title and message, so an abort title cannot
    // end up over a delete message.
    const DialogFacts values = facts();
    show(text(values.flag ? "ID_GUI_MISSION_ABORT_TITLE" : "ID_GUI_MISSION_DELETE_TITLE"),
         textWith(values.flag ? "ID_GUI_MISSION_ABORT_TEXT" : "ID_GUI_MISSION_DELETE_TEXT", {values.name}),
         text("ID_GUI_OK"), text("ID_GUI_CANCEL"), kBoth);
}

// Network dialogs that show a peer's or the lobby's text: escaped and capped.
void NetworkClientJoinRequest::fill()
{
    // The peer's name is escaped before it is inserted, so the change touches the foreign part and
    // leaves the localised text around it alone. The other dialogs of this group do it in the same
    // order.
    show(text("ID_GUI_NETWORK_JOIN_REQUEST_TITLE"),
         textWith("ID_GUI_NETWORK_JOIN_REQUEST_TEXT", {escapePeerText(facts().peerName)}), text("ID_GUI_OK"),
         text("ID_GUI_CANCEL"), kBoth, kKeepColour);
    // The bell rings after the dialog has been filled, and again each time fill runs. Without a
    // host the request is shown silently.
    if (DialogHost* dialogs = host()) {
        dialogs->playSound("vl/gui/menu/bell");
    }
}

void NetworkClientKicking::fill()
{
    show(text("ID_GUI_NETWORK_CLIENT_KICKING_TITLE"),
         textWith("ID_GUI_NETWORK_CLIENT_KICKING_TEXT", {escapePeerText(facts().peerName)}), text("ID_GUI_OK"),
         text("ID_GUI_CANCEL"), kBoth, kKeepColour);
}

void NetworkClientKicked::fill()
{
    // The name is tested as it came, before escaping: an empty one selects the message that takes
    // no name, so no gap appears in the sentence. Inside this method the local variable hides
    // host(), so the dialog host cannot be reached under that name.
    const std::u16string host = facts().peerName;
    show(text("ID_GUI_NETWORK_CLIENT_KICKED_TITLE"),
         host.empty() ? text("ID_GUI_NETWORK_CLIENT_KICKED_TEXT")
                      : textWith("ID_GUI_NETWORK_CLIENT_KICKED_TEXT2", {escapePeerText(host)}),
         text("ID_GUI_OK"), u"", kOk, kKeepColour);
}

void NetworkClientDisconnectServer::fill()
{
    show(text("ID_GUI_NETWORK_CLIENT_CONNECTION_TITLE"),
         textWith("ID_GUI_NETWORK_CLIENT_CONNECTION2_TEXT", {escapePeerText(facts().peerName)}), text("ID_GUI_OK"), u"",
         kOk, kKeepColour);
}

void NetworkSignedInOnline::fill()
{
    // The peerName fact fills the message here as well, so whoever sets the facts has to store the
    // name to be shown in that field before the dialog is filled.
    show(text("ID_GUI_NETWORK_SIGNED_IN_ONLINE_TITLE"),
         textWith("ID_GUI_NETWORK_SIGNED_IN_ONLINE_TEXT", {escapePeerText(facts().peerName)}), text("ID_GUI_OK"), u"",
         kOk, kKeepColour);
}

void NetworkSignedInOffline::fill()
{
    show(text("ID_GUI_NETWORK_SIGNED_IN_OFFLINE_TITLE"),
         textWith("ID_GUI_NETWORK_SIGNED_IN_OFFLINE_TEXT", {escapePeerText(facts().peerName)}), text("ID_GUI_OK"), u"",
         kOk, kKeepColour);
}

// The factories: a new dialog of the class for the clip path.
#define MERCHANT_GUI_DIALOG(Class)                                                                                    \
    GuiElement* create##Class(const char* path)                                                                        \
    {                                                                                                                  \
        return new Class(path);                                                                                        \
    }
// Alias entries expand to nothing, so they add no function here, while an ordinary entry for a
// class X becomes createX. The factory returns a plain new object and keeps no hold on it, so the
// caller has to take it over. Creating an object needs the complete class, so the header of any
// class named in the list must be included above.
#define MERCHANT_GUI_DIALOG_ALIAS(Name, Class)
#include "services/gui/DialogList.inc"
#undef MERCHANT_GUI_DIALOG_ALIAS
#undef MERCHANT_GUI_DIALOG

} // namespace NGFxGUI
