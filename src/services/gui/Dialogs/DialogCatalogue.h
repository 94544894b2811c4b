/*
 * Declares the catalogue's dialog classes from a single list, each as a GuiGenericDialog that
 * differs in its own fill(). The base does the shared work: its bindElements() makes the buttons
 * and text fields, calls fill(), then lays the dialog out around the resulting text. Because
 * fill() is virtual, adding a kind needs no change to that sequence. The classes add no state of
 * their own, so what a fill shows comes from the base's helpers and the DialogFacts the host
 * returns.
 */
#pragma once
// The dialog classes of the catalogue: one class per dialog kind (some kinds share one), each
// with the fill that writes its title, message, labels and buttons.

#include "services/gui/Dialogs/GuiGenericDialog.h"

namespace NGFxGUI {

// One entry here means one class. The last entry also ends in a backslash, so the empty line after
// the list belongs to the macro and ends it; remove that line and the next directive is swallowed
// into the list.
#define MERCHANT_CATALOGUE_DIALOGS(X) \
    X(Class) \
    X(GuiTestDialog) \
    X(SeabattleAttackImpossibleDialog) \
    X(SeabattleResultDefault) \
    X(SeabattleAbortDialog) \
    X(SeabattleInfoDialog) \
    X(SeabattleHelpDialog) \
    X(TradeRouteDeleteDialog) \
    X(TradeRouteOverwriteDialog) \
    X(TradeRouteLoadDialog) \
    X(OfficeCreatedDialog) \
    X(StaticBuildingCreatedDialog) \
    X(UpgradeBuildingDialog) \
    X(WallCreatedDialog) \
    X(WallCreationImpossibleDialog) \
    X(GuildJoinedDialog) \
    X(RejectMayorCandidateRangDialog) \
    X(RejectMayorCandidateTownDialog) \
    X(RejectEldermanCandidateDialog) \
    X(OkEldermanCandidateDialog) \
    X(AcceptMayorCandidateDialog) \
    X(GameOverwriteDialog) \
    X(GameLoadDialog) \
    X(SelectedShipHintDialog) \
    X(DemolishBuildingDialog) \
    X(SellBuildingDialog) \
    X(BuyBuildingDialog) \
    X(BuyBuildingNotEnoughGoldDialog) \
    X(SellBuildingNoBuyerDialog) \
    X(BuyBuildingNoPrivilegeDialog) \
    X(TownGateRankTooLowDialog) \
    X(TownGateReputationTooLowDialog) \
    X(TownGateOfficeRequiredDialog) \
    X(CancelSiegeDialog) \
    X(CancelBlockadeDialog) \
    X(HideoutMissionDialog) \
    X(VillageMissionDialog) \
    X(MissionDialog) \
    X(CancelMissionDialog) \
    X(GuiWerftAlreadyBuildDialog) \
    X(GuiWerftCancelBuildDialog) \
    X(GuiWerftConfirmBuildDialog) \
    X(DepartmentUpgradeTownDialog) \
    X(DepartmentGuaranteeLimitDialog) \
    X(GuiTownhallDefenceDialog) \
    X(GuiExpeditionNoPrivilegeDialog) \
    X(GuiExpeditionIllegalConvoyDialog) \
    X(CancelResearchDialog) \
    X(GameDeleteDialog) \
    X(ConvoyDisbandDialog) \
    X(QuitGameDialog) \
    X(BackToWindowsDialog) \
    X(BackToWindowsMainMenuDialog) \
    X(GuiKontorRelocationInvalid) \
    X(GuiKontorRelocationResponse) \
    X(GuiKontorRelocationCheck) \
    X(AbortRepairDialog) \
    X(NetworkClientJoinRequest) \
    X(NetworkClientRejected) \
    X(NetworkClientKicked) \
    X(NetworkClientKicking) \
    X(NetworkClientDisconnectServer) \
    X(NetworkClientDisconnectTimeout) \
    X(GuiCarDepotConfirmBuildDialog) \
    X(GuiCarDepotConfirmCancelBuildDialog) \
    X(GuiCarDepotConfirmDisassemblyDialog) \
    X(TrekDisbandDialog) \
    X(TrekDisbandSellDialog) \
    X(NetworkWaitingForServer) \
    X(NetworkWaitingForServerAbort) \
    X(NetworkUserNameMissing) \
    X(NetworkUserNameInvalid) \
    X(NetworkUserNameInUse) \
    X(NetworkUserNameFailed) \
    X(NetworkSignedInOnline) \
    X(NetworkSignedInOffline) \
    X(NetworkSignInFailed) \
    X(NetworkSignedOff) \
    X(NetworkOnlineUserName) \
    X(NetworkOfflineUserName) \
    X(NetworkUserAlreadyOnline) \
    X(NetworkLoginNameMissing) \
    X(ControlAssignmentDialog) \

// fill() is only declared here, so each name in the list needs its own out-of-line definition or
// the program does not link once the class is used. The inherited constructors take the same path
// argument as the base and therefore also set the open sound.
#define MERCHANT_DECLARE_DIALOG(Class)                                                                                \
    class Class : public GuiGenericDialog {                                                                            \
        NGFXGUI_TYPE(Class, GuiGenericDialog)                                                                          \
                                                                                                                       \
    public:                                                                                                            \
        using GuiGenericDialog::GuiGenericDialog;                                                                      \
        void fill() override;                                                                                          \
    };
// Expands to the full class definitions, which the assertions below need. Only the declaring macro
// is dropped afterwards; the list stays defined and can be expanded again with another X.
MERCHANT_CATALOGUE_DIALOGS(MERCHANT_DECLARE_DIALOG)
#undef MERCHANT_DECLARE_DIALOG

static_assert(GuiTestDialog::kTypeId == 0x3706734Du);
// Both assertions stop the build if the id that NGFXGUI_TYPE gives one of these classes changes.
static_assert(RejectEldermanCandidateDialog::kTypeId == 0x004EEF31u);

// The fixed texts of the test dialog.
inline constexpr const char16_t* kTestDialogMessage =
    u"Achtung, dies ist nicht der normale Generic Dialog, dies ist der Testdialog! Gehen Sie nicht \u00fcber Los "
    u"und ziehen Sie keine 4.000 Euro ein.";
// A UTF-16 literal, so it can go straight to the base's setters, which take char16_t views.
inline constexpr const char16_t* kTestDialogOk = u"Na gut";

} // namespace NGFxGUI
