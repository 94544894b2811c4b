/*
 * Maps every GUI window id to the movie it shows and the rules for opening it. The id is nothing
 * but the position in kGuiWindows, so inserting, removing or reordering a row renumbers every
 * window behind it, and the id constants have to move with it. The state masks are built from the
 * state bits of StateMgr, so a change to those bits has to be carried over here by hand.
 * Everything is constexpr, and nothing changes at run time.
 */
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace Client {

// One GUI window: its movie, whether opening it takes the focus from every other movie, its
// layer and order within the layer, and the main states in which it may be open.
struct GuiWindow {
    // Not unique: ids 4 and 7 both show ui/GuiOrganizeShips.swf, so a window has to be told apart
    // by its id and not by its path.
    const char* movie;
    // False only for the two HUD rows, the main overlay, the debug menu and the town editor, which
    // leave the focus where it is.
    bool focus;
    std::int32_t layer;
    // Counts only within one layer. On layer 5 the rows use 0, 900 and 999; each row on layer 3
    // uses -1.
    std::int32_t order;
    // A window fits a state when the state's bit is set here. 0x60 is kSeaMap (0x20) plus kTown
    // (0x40), so the trade window is ruled out in kSeaBattle (0x80). 0x1FF joins the front-end and
    // in-game masks but leaves out the transition states from 0x200 on; 0xFFFFFFFF admits every
    // state.
    std::uint32_t allowedStates;
};

// Window ids that the client itself opens and closes.
inline constexpr std::uint32_t kWindowTrade = 0;
inline constexpr std::uint32_t kWindowHud = 1;
// Row 46 admits every state, including kInitGame (0x200) and kLeaveGame (0x1000), which a mask of
// 0x1FF would exclude.
inline constexpr std::uint32_t kWindowLoading = 46;
inline constexpr std::uint32_t kWindowMainOverlay = 65;

// Has to equal the number of rows. One row too many does not compile, but one too few does: the
// last entry is then zero-filled, with a null movie and no allowed state.
inline constexpr std::size_t kGuiWindowCount = 68;

// The GUI windows by id.
inline constexpr std::array<GuiWindow, kGuiWindowCount> kGuiWindows = {{
    {"ui/GuiTrade.swf", true, 4, 0, 0x60},
    {"ui/GuiHud.swf", false, 3, -1, 0x1E0},
    {"ui/GuiConvoiList.swf", false, 4, 0, 0x1E0},
    {"ui/GuiLogbook.swf", true, 4, 0, 0x1E0},
    {"ui/GuiOrganizeShips.swf", true, 4, 0, 0x1E0},
    {"ui/GuiCreateConvoy.swf", true, 4, 0, 0x1E0},
    {"ui/GuiNetworkPlayers.swf", true, 4, 0, 0x1E0},
    {"ui/GuiOrganizeShips.swf", true, 4, 0, 0x1E0},
    {"ui/GuiBobTheBuilder.swf", true, 4, 0, 0x40},
    {"ui/GuiHudBuild.swf", false, 3, -1, 0x40},
    {"ui/GuiGuildHall.swf", true, 4, 0, 0x40},
    {"ui/GuiWerft.swf", true, 4, 0, 0x40},
    {"ui/GuiTownhall.swf", true, 4, 0, 0x40},
    {"ui/GuiBuilding.swf", true, 4, 0, 0x40},
    {"ui/GuiFactoryAi.swf", true, 4, 0, 0x40},
    {"ui/GuiHousingAi.swf", true, 4, 0, 0x40},
    {"ui/GuiFactory.swf", true, 4, 0, 0x40},
    {"ui/GuiHousing.swf", true, 4, 0, 0x40},
    {"ui/GuiTownGate.swf", true, 4, 0, 0x40},
    {"ui/GuiTower.swf", true, 4, 0, 0x40},
    {"ui/GuiKontor.swf", true, 4, 0, 0x40},
    {"ui/GuiTaverne.swf", true, 4, 0, 0x40},
    {"ui/GuiChurch.swf", true, 4, 0, 0x40},
    {"ui/GuiChronic.swf", true, 4, 0, 0x1E0},
    {"ui/GuiStadtKasse.swf", true, 4, 0, 0x40},
    {"ui/GuiSteuersatz.swf", true, 4, 0, 0x40},
    {"ui/GuiPreisgarantie.swf", true, 4, 0, 0x40},
    {"ui/GuiStadtListe.swf", true, 4, 0, 0x40},
    {"ui/GuiUniversitaet.swf", true, 4, 0, 0x40},
    {"ui/GuiNewResearch.swf", true, 4, 0, 0x40},
    {"ui/GuiSchool.swf", true, 4, 0, 0x40},
    {"ui/GuiChapel.swf", true, 4, 0, 0x40},
    {"ui/GuiCoinage.swf", true, 4, 0, 0x40},
    {"ui/GuiAsylum.swf", true, 4, 0, 0x40},
    {"ui/GuiStadtratProjektAbstimmung.swf", true, 4, 0, 0x40},
    {"ui/GuiTowerUpgrade.swf", true, 4, 0, 0x40},
    {"ui/GuiBuildingConstruction.swf", true, 4, 0, 0x40},
    {"ui/GuiDepot.swf", true, 4, 0, 0x40},
    {"ui/GuiWagendepot.swf", true, 4, 0, 0x40},
    {"ui/GuiTradeRoute.swf", true, 4, 0, 0x1E0},
    {"ui/GuiTradeRouteLoadSave.swf", true, 4, 0, 0x1E0},
    {"ui/GuiOptions.swf", true, 4, 0, 0x1FF},
    {"ui/GuiGameLoadSave.swf", true, 4, 0, 0x1FF},
    {"ui/GuiNeuesSpiel.swf", true, 4, 0, 0x1F},
    {"ui/GuiNetwork.swf", true, 4, 0, 0x1F},
    {"ui/GuiIngameMenu.swf", true, 4, 0, 0x1E0},
    {"ui/GuiLoading.swf", true, 4, 0, 0xFFFFFFFF},
    {"ui/GuiLoadingStart.swf", true, 4, 0, 0x1FF},
    {"ui/GuiTastaturbelegung.swf", true, 4, 0, 0x1FF},
    {"ui/GuiChangeUserName.swf", true, 4, 0, 0x1FF},
    {"ui/GuiChangeAvatar.swf", true, 4, 0, 0x1E0},
    {"ui/GuiSeabattleAttackDialog.swf", true, 4, 0, 0x1E0},
    {"ui/GuiSeabattleDefendDialog.swf", true, 4, 0, 0x1E0},
    {"ui/GuiSeabattleEscapeDialog.swf", true, 4, 0, 0x1E0},
    {"ui/GuiSeabattleSiegeDialog.swf", true, 4, 0, 0x1E0},
    {"ui/GuiSeabattleResultDefaultDialog.swf", true, 4, 0, 0x1E0},
    {"ui/GuiSeabattleTransfer.swf", true, 4, 0, 0x1E0},
    {"ui/GuiVideoOverlay.swf", true, 4, 0, 0x1E0},
    {"ui/GuiVideoTutorial.swf", true, 5, 0, 0x1E0},
    {"ui/GuiCredits.swf", true, 5, 0, 0x1F},
    {"ui/GuiExpedition.swf", true, 4, 0, 0x1E0},
    {"ui/GuiCampaign.swf", true, 4, 0, 0x1E0},
    {"ui/GuiScenarioEnd.swf", true, 4, 0, 0x1E0},
    {"ui/GuiPerformanceTest.swf", true, 4, 0, 0x1E0},
    {"ui/GuiTest.swf", true, 4, 0, 0x1FF},
    {"ui/GuiMainOverlay.swf", false, 5, 900, 0xFFFFFFFF},
    {"ui/GuiDebugMenu.swf", false, 5, 999, 0xFFFFFFFF},
    {"ui/GuiTownEditor.swf", false, 3, -1, 0x4},
}};

} // namespace Client
