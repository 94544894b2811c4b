/*
 * Looks a window's name up in a fixed table and runs the generator function listed beside it,
 * returning the movie text. The writers live in the included headers' modules; this table is the
 * one place that ties them to window names, so a new authored movie needs its include and a line
 * here.
 */
#include "AuthoredMovies.h"

#include "LogbookMovie.h"
#include "CameraControlMovie.h"
#include "SeaMapMovie.h"
#include "TownViewMovie.h"
#include "MainOverlayMovie.h"
#include "CreateConvoyMovie.h"
#include "ExpeditionMovie.h"
#include "HudMovie.h"
#include "OrganizeShipsMovie.h"
#include "KontorMovie.h"
#include "ConvoiListMovie.h"
#include "SeaBattleDialogMovies.h"
#include "SeaBattleHudMovie.h"
#include "SeaBattleTransferMovie.h"
#include "TradeMovie.h"
#include "TradeRouteLoadSaveMovie.h"
#include "TradeRouteMovie.h"

#include <string>
#include <utility>

namespace {

struct Authored {
    // Compared exactly, including case.
    const char* name;
    // Takes no arguments and runs on request, so building the table generates nothing.
    std::string (*write)();
};

// One authored movie a line.
constexpr Authored kAuthored[] = {
    {"GuiTrade", &tradeMovie},
    {"GuiLogbook", &logbookMovie},
    {"GuiExpedition", &expeditionMovie},
    {"GuiCreateConvoy", &createConvoyMovie},
    {"GuiOrganizeShips", &organizeShipsMovie},
    {"GuiKontor", &kontorMovie},
    {"GuiConvoiList", &convoiListMovie},
    {"GuiHudSeaBattle", &seaBattleHudMovie},
    {"GuiSeabattleAttackDialog", &seaBattleAttackMovie},
    {"GuiSeabattleDefendDialog", &seaBattleDefendMovie},
    {"GuiSeabattleEscapeDialog", &seaBattleEscapeMovie},
    {"GuiSeabattleSiegeDialog", &seaBattleSiegeMovie},
    {"GuiSeabattleResultDefaultDialog", &seaBattleResultMovie},
    {"GuiSeabattleTransfer", &seaBattleTransferMovie},
    {"GuiTradeRouteLoadSave", &tradeRouteLoadSaveMovie},
    {"GuiTradeRoute", &tradeRouteMovie},
    {"GuiCameraControl", &cameraControlMovie},
    {"GuiSeaMap", &seaMapMovie},
    {"GuiTownView", &townViewMovie},
    {"GuiHud", &hudMovie},
    {"GuiMainOverlay", &mainOverlayMovie},
};

} // namespace

std::string authoredMovie(const std::string& name)
{
    // A plain search from the top: only the matching writer runs, and for a repeated name the
    // earlier line would win. An unknown name falls through to the empty text.
    for (const Authored& movie : kAuthored) {
        if (name == movie.name) {
            return movie.write();
        }
    }
    return {};
}
