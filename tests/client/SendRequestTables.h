/*
 * Pairs request builders with the byte sequences they must produce, in two tables of RequestRow. A
 * row holds a name for failure messages, a function that makes the request and the expected bytes.
 * The function runs later, when a test passes it a RequestWorld, while the Wire chain is evaluated
 * as soon as the table is made. Builders therefore take their objects from the world they receive.
 * Expected ids are constants such as kTown, and a null object is expected as id 0.
 */
#pragma once
// The client's requests, each built over a RequestWorld, with the bytes it must put on the wire:
// the session, player, town, guild, office, cart, information and mission requests, and the
// convoy, cart-train, storekeeper, observation, trade, automatic-trade, ship, battle and upgrade
// requests.
#include "client/Action/Send/ActionAutoTrade.h"
#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/ActionMission.h"
#include "client/Action/Send/ActionObserve.h"
#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/ActionPlayerCart.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Action/Send/ActionSeaBattle.h"
#include "client/Action/Send/ActionShip.h"
#include "client/Action/Send/ActionStoreKeeper.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/ActionTrade.h"
#include "client/Action/Send/ActionTrek.h"
#include "client/Action/Send/ActionUpgrade.h"
#include "client/SendRequestWorld.h"
#include "shared/Data/Files/DataMgr.h"

#include <vector>

namespace SendTest {

// The expected bytes are spelled out beside each builder and not taken from the request, so a
// change of field order or width in a request fails its row and has to be made here too.
inline std::vector<RequestRow> sessionRequestRows()
{
    using namespace Client;
    std::vector<RequestRow> rows;
    // Adds one row. The std::function type lets builders that return different request classes sit
    // in one vector, since each returned pointer converts to Cl2SvAction. The helper holds rows by
    // reference, so it must not outlive this function.
    const auto row = [&rows](const char* name, std::function<Shared::Cl2SvAction*(RequestWorld&)> build,
                             std::vector<std::uint8_t> bytes) {
        rows.push_back({name, std::move(build), std::move(bytes)});
    };

    row("start game",
        [](RequestWorld&) {
            // The six values set here are all non-zero, so the zero byte that opens the fields
            // comes from none of them.
            Shared::NewGameSettings settings;
            settings.gameMode = 1;
            settings.townCount = 2;
            settings.difficulty = 2;
            settings.activity = 1;
            settings.townSize = 3;
            settings.randomProduction = 1;
            return new ActionStartGame(settings);
        },
        Wire(2).u8(0).u32(1).u8(2).s32(2).u32(1).u8(3).u32(1));
    // Raw bytes follow a 32-bit count: 3, then 9, 8, 7. With no bytes the count is still sent, as
    // 0, which the next row checks.
    row("load game", [](RequestWorld&) { return new ActionLoadGame(std::vector<std::uint8_t>{9, 8, 7}); },
        Wire(3).u32(3).u8(9).u8(8).u8(7));
    row("load game of no bytes", [](RequestWorld&) { return new ActionLoadGame({}); }, Wire(3).u32(0));
    row("speed", [](RequestWorld&) { return new ActionGameSpeed(1, ActionGameSpeed::kAskAccelerated); },
        Wire(5).u8(1).u8(2));
    row("autosave", [](RequestWorld&) { return new ActionGameSave(0, true); }, Wire(6).u8(0).u8(1));
    // The first argument is reduced to 0 or 1, so 5 travels as 1. The reason (8 for kMenuOpen, 4
    // for kDialogOpen) and the last byte go out unchanged.
    row("pause with any non-zero value",
        [](RequestWorld&) { return new ActionGamePause(5, ActionGamePause::kMenuOpen, 2); }, Wire(7).u8(1).u8(8).u8(2));
    row("continue", [](RequestWorld&) { return new ActionGamePause(0, ActionGamePause::kDialogOpen, 1); },
        Wire(7).u8(0).u8(4).u8(1));
    row("activity", [](RequestWorld&) { return new ActionGameActivity(2); }, Wire(8).u8(2));
    // The count includes the closing zero: one character gives 2, then the unit and the zero.
    row("chat of one character", [](RequestWorld&) { return new ActionGameChat(1, wide("x")); },
        Wire(9).u8(1).u8(0).u32(2).u16(u'x').u16(0));
    // An empty string still counts 1, but no unit follows, not even the zero, so a count of 1 is
    // also the end of the string.
    row("empty chat", [](RequestWorld&) { return new ActionGameChat(1, Core::WideString()); },
        Wire(9).u8(1).u8(0).u32(1));
    row("kick", [](RequestWorld&) { return new ActionGameKick(0x1122334455667788ull, 0x99); },
        Wire(10).u64(0x1122334455667788ull).u64(0x99));
    row("pause on trade", [](RequestWorld&) { return new ActionGamePauseOnTrade(0, true); }, Wire(11).u8(0).u8(1));

    row("create player",
        [](RequestWorld&) {
            Shared::PlayerProfile profile;
            profile.firstName = wide("Jo");
            // The four choices travel as single bytes in the order given here, after the two
            // names. The second name is left unset and goes out as an empty text.
            profile.choices = {1, 4, 5, 11};
            return new ActionPlayerCreate(2, profile);
        },
        Wire(12).u8(2).u8(0).u8(0).text(u"Jo").u8(0).text(u"").u8(1).u8(4).u8(5).u8(11));
    row("connect",
        [](RequestWorld& w) { return new ActionPlayerConnect(w.player.get(), 3); }, Wire(13).u32(kPlayer).u8(3));
    row("update", [](RequestWorld& w) { return new ActionPlayerUpdate(w.player.get()); }, Wire(14).u32(kPlayer).u8(0));
    row("tip",
        [](RequestWorld& w) { return new ActionPlayerTip(w.player.get(), 33, 7); }, Wire(29).u32(kPlayer).u8(33).u8(7));
    row("avatar", [](RequestWorld&) { return new ActionPlayerChangeAvatar(1, 9); }, Wire(58).u8(1).u8(9));
    row("market opened", [](RequestWorld& w) { return new ActionPlayerTownTrade(1, w.town.get()); },
        Wire(59).u8(1).u32(kTown));
    // Closing is the same request with town id 0, so the id alone tells it from opening.
    row("market closed", [](RequestWorld&) { return new ActionPlayerTownTrade(1, nullptr); }, Wire(59).u8(1).u32(0));
    row("voice", [](RequestWorld&) { return new ActionPlayerVoice(2, 0x01020304); }, Wire(60).u8(2).u32(0x01020304));

    // Parts that are not given leave a marker: 0xFFFF stands where a road path would begin, and a
    // 3 stands for each of the two unused connections.
    row("build without road path or connections",
        [](RequestWorld& w) { return new ActionPlayerBuildHouse(w.player.get(), w.town.get(), 1.5f, 2.5f, -3.0f, 12); },
        Wire(27).u32(kPlayer).u32(kTown).f32(1.5f).f32(2.5f).f32(-3.0f).u8(12).u16(0).u16(0xFFFF).u8(3).u8(3));
    // A path takes the place of the 0xFFFF: start road 5, state 1 for Planned, start edge 6, end
    // road 7, end edge 8, committed id 9, then the count 2 and both points as pairs of floats.
    // Both connections are used, so no 3 follows.
    row("build with road path and two connections",
        [](RequestWorld& w) {
            auto* request = new ActionPlayerBuildHouse(w.player.get(), w.town.get(), 0.0f, 0.0f, 0.0f, 47);
            Shared::RoadPath path;
            path.startRoad = 5;
            path.state = Shared::RoadPath::Planned;
            path.startEdge = 6;
            path.endRoad = 7;
            path.endEdge = 8;
            path.committedId = 9;
            path.points = {{1.0f, 2.0f}, {3.0f, 4.0f}};
            request->setRoadPath(path);
            // Connections go out in the order they are added, each as its two numbers and then the
            // id of what is joined.
            request->addConnection(0, 1, w.building.get());
            request->addConnection(2, 0, w.tower.get());
            return request;
        },
        Wire(27).u32(kPlayer).u32(kTown).f32(0).f32(0).f32(0).u8(47).u16(0)
            .u16(5).u8(1).u16(6).u16(7).u16(8).u16(9).u32(2).f32(1).f32(2).f32(3).f32(4)
            .u8(0).u8(1).u32(kBuilding).u8(2).u8(0).u32(kTower));
    row("build joining a building the Translation does not map",
        [](RequestWorld& w) {
            auto* request = new ActionPlayerBuildHouse(w.player.get(), w.town.get(), 0.0f, 0.0f, 0.0f, 3);
            // One connection is filled and the other stays open, so a single 3 remains at the end.
            // The unmapped building is sent as kUnmapped, not as 0.
            request->addConnection(1, 1, w.stranger.get());
            return request;
        },
        Wire(27).u32(kPlayer).u32(kTown).f32(0).f32(0).f32(0).u8(3).u16(0).u16(0xFFFF)
            .u8(1).u8(1).u32(kUnmapped).u8(3));
    // The request takes the player before the town but writes the town first. The points follow a
    // 32-bit count, each as two floats.
    row("town wall",
        [](RequestWorld& w) {
            return new ActionPlayerBuildWall({{1.0f, 2.0f}, {-1.0f, 0.5f}}, w.player.get(), w.town.get());
        },
        Wire(28).u32(kTown).u32(kPlayer).u32(2).f32(1).f32(2).f32(-1).f32(0.5f));
    row("tear down",
        [](RequestWorld& w) { return new ActionPlayerTownRemoveBuilding(w.building.get(), w.player.get()); },
        Wire(31).u32(kBuilding).u32(kPlayer));
    // Tearing down writes 0 for a building the Translation does not map, while selling the same
    // building, in a row below, writes kUnmapped. One request's way of finding the id cannot
    // replace the other's without changing the bytes.
    row("tear down a building without id",
        [](RequestWorld& w) { return new ActionPlayerTownRemoveBuilding(w.stranger.get(), w.player.get()); },
        Wire(31).u32(0).u32(kPlayer));
    row("sell building", [](RequestWorld& w) { return new ActionPlayerTownSellBuilding(w.building.get(), 500); },
        Wire(32).u32(kBuilding).u32(500));
    row("sell an unmapped building",
        [](RequestWorld& w) { return new ActionPlayerTownSellBuilding(w.stranger.get(), 500); },
        Wire(32).u32(kUnmapped).u32(500));
    row("buy building without buyer",
        [](RequestWorld& w) { return new ActionPlayerTownBuyBuilding(w.building.get(), nullptr, 7); },
        Wire(33).u32(kBuilding).u32(0).u32(7));
    row("candidate", [](RequestWorld& w) { return new ActionPlayerTownCandidate(w.player.get(), w.town.get()); },
        Wire(34).u32(kPlayer).u32(kTown));
    // The amount is signed, and a negative one takes money out, so -250 has to keep its sign on
    // the wire.
    row("take from the treasury",
        [](RequestWorld& w) { return new ActionPlayerTownTreasury(w.player.get(), w.town.get(), -250); },
        Wire(35).u32(kPlayer).u32(kTown).s32(-250));
    row("tax rate", [](RequestWorld& w) { return new ActionPlayerTownTaxRate(w.player.get(), w.town.get(), 25); },
        Wire(36).u32(kPlayer).u32(kTown).u8(25));
    row("guarantee",
        [](RequestWorld& w) {
            return new ActionPlayerTownGuaranteeRequest(w.player.get(), w.town.get(), 19, 10, 1000);
        },
        Wire(37).u32(kPlayer).u32(kTown).u8(19).u8(10).u32(1000));
    row("town upgrade",
        [](RequestWorld& w) { return new ActionPlayerTownUpgradeRequest(w.player.get(), w.town.get()); },
        Wire(38).u32(kPlayer).u32(kTown));
    row("poor relief",
        [](RequestWorld& w) { return new ActionPlayerTownPoorReliefRequest(w.player.get(), w.town.get(), 1); },
        Wire(39).u32(kPlayer).u32(kTown).u8(1));
    row("donate", [](RequestWorld& w) { return new ActionPlayerTownDonate(w.player.get(), w.town.get(), true); },
        Wire(40).u32(kPlayer).u32(kTown).u8(1));
    row("defence: the town, then the convoy",
        [](RequestWorld& w) { return new ActionPlayerTownDefenceConvoy(w.convoy.get(), w.town.get()); },
        Wire(43).u32(kTown).u32(kConvoy));
    row("end of the defence", [](RequestWorld& w) { return new ActionPlayerTownDefenceConvoy(nullptr, w.town.get()); },
        Wire(43).u32(kTown).u32(0));
    // The highest and the lowest bit are set, so a flag word cut to fewer than 32 bits would fail
    // this row.
    row("town flags",
        [](RequestWorld& w) { return new ActionPlayerTownFlags(w.player.get(), w.town.get(), 0x80000001u); },
        Wire(44).u32(kPlayer).u32(kTown).u32(0x80000001u));
    row("menace", [](RequestWorld& w) { return new ActionPlayerMenace(w.player.get(), w.town.get(), 3); },
        Wire(45).u32(kPlayer).u32(kTown).u8(3));

    row("join guild", [](RequestWorld& w) { return new ActionPlayerJoinGuild(w.player.get(), w.guild.get()); },
        Wire(46).u32(kPlayer).u32(kGuild));
    row("guild candidate", [](RequestWorld& w) { return new ActionPlayerGuildCandidate(w.player.get()); },
        Wire(47).u32(kPlayer));
    row("guild privilege",
        [](RequestWorld& w) { return new ActionPlayerGuildPrivilege(w.player.get(), w.guild.get(), 3); },
        Wire(48).u32(kPlayer).u32(kGuild).s32(3));
    row("alderman's answer",
        [](RequestWorld& w) { return new ActionPlayerGuildEldermanEvent(w.player.get(), w.task.get(), 2); },
        Wire(49).u32(kPlayer).u32(kTask).u8(2));
    row("office efficiency", [](RequestWorld& w) { return new ActionPlayerOfficeEfficiency(w.office.get(), 4, 70); },
        Wire(50).u32(kOffice).u8(4).u8(70));
    row("office guards", [](RequestWorld& w) { return new ActionPlayerOfficeGuards(w.office.get(), 5); },
        Wire(51).u32(kOffice).u8(5));
    row("home office",
        [](RequestWorld& w) { return new ActionPlayerOfficeMoveHome(w.office.get()); }, Wire(52).u32(kOffice));
    row("build cart", [](RequestWorld& w) { return new ActionPlayerBuildCart(w.player.get(), w.town.get()); },
        Wire(54).u32(kPlayer).u32(kTown).u32(0));
    // The flag is not sent as a field. It picks the request code, 55 for false and 56 for true,
    // and the bytes behind the code are the same.
    row("cancel the cart under construction",
        [](RequestWorld& w) { return new ActionPlayerCancelBuildCart(w.player.get(), w.town.get(), false); },
        Wire(55).u32(kPlayer).u32(kTown).u32(0));
    row("cancel a later cart",
        [](RequestWorld& w) { return new ActionPlayerCancelBuildCart(w.player.get(), w.town.get(), true); },
        Wire(56).u32(kPlayer).u32(kTown).u32(0));
    // This request has a place for a town and one for a cart train, and the one not given is 0. A
    // train fills the last place; the town of a depot, in the next row, fills the middle one.
    row("take a cart train apart",
        [](RequestWorld& w) { return new ActionPlayerDisassembleCart(w.player.get(), w.train.get()); },
        Wire(57).u32(kPlayer).u32(0).u32(kTrain));
    row("take a cart of the depot apart",
        [](RequestWorld& w) { return new ActionPlayerDisassembleCart(w.player.get(), w.town.get()); },
        Wire(57).u32(kPlayer).u32(kTown).u32(0));

    row("information",
        [](RequestWorld& w) { return new ActionRequest(w.player.get(), 5); }, Wire(80).u32(kPlayer).u8(5));
    row("research", [](RequestWorld& w) { return new ActionRequestResearch(w.player.get(), w.town.get(), 3, true); },
        Wire(81).u32(kPlayer).u32(kTown).u8(3).u8(1));
    row("advisor", [](RequestWorld& w) { return new ActionRequestAdvisor(w.player.get(), w.town.get()); },
        Wire(82).u32(kPlayer).u32(kTown));
    // kEndMission travels as 7 in a signed 32-bit field, followed by the signed -2 and the byte 9.
    row("mission answer",
        [](RequestWorld& w) {
            return new ActionMissionUserAction(w.mission.get(), ActionMissionUserAction::kEndMission, -2, 9);
        },
        Wire(115).u32(kMission).s32(7).s32(-2).u8(9));
    return rows;
}

// The empty rule tables: a broadside finds no target with them.
inline const Shared::DataMgr& emptyRules()
{
    // Built on the first call and kept to the end of the program, so a request may go on referring
    // to it after its builder has returned.
    static const Shared::DataMgr rules;
    return rules;
}

// Keeps the rows in rising order of request code, from 15 for a convoy sent out to 114 for a
// building upgrade, which gives a further row a clear place. A builder may change the world before
// it makes its request, as the rows that cancel ship orders do; that works as long as each row
// gets a fresh world.
inline std::vector<RequestRow> fleetRequestRows()
{
    using namespace Client;
    std::vector<RequestRow> rows;
    // A builder is stored here and called after this function has returned, so it may capture
    // locals by value but must not refer to them.
    const auto row = [&rows](const char* name, std::function<Shared::Cl2SvAction*(RequestWorld&)> build,
                             std::vector<std::uint8_t> bytes) {
        rows.push_back({name, std::move(build), std::move(bytes)});
    };

    // The byte after the destination id tells its kind: 1 for a town and 0 for the hideout in the
    // next row.
    row("send convoy to a town",
        [](RequestWorld& w) { return new ActionPlayerSendConvoy(w.convoy.get(), w.town.get()); },
        Wire(15).u32(kConvoy).u32(kTown).u8(1));
    row("send convoy to a hideout",
        [](RequestWorld& w) { return new ActionPlayerSendConvoy(w.convoy.get(), w.hideout.get()); },
        Wire(15).u32(kConvoy).u32(kHideout).u8(0));
    // A sea point has no id, so 0 stands in that place. The packed position follows in two 16-bit
    // halves, the low one first: 0x00200010 gives 0x10 and then 0x20. No kind byte is sent.
    row("send convoy to a sea point",
        [](RequestWorld& w) { return new ActionPlayerSendConvoy(w.convoy.get(), std::uint32_t{0x00200010}); },
        Wire(15).u32(kConvoy).u32(0).u16(0x10).u16(0x20));
    row("follow", [](RequestWorld& w) { return new ActionPlayerFollowConvoy(w.convoy.get(), w.secondConvoy.get()); },
        Wire(16).u32(kConvoy).u32(kSecondConvoy));
    row("rename convoy", [](RequestWorld& w) { return new ActionPlayerRenameConvoy(w.convoy.get(), wide("Ab")); },
        Wire(17).u32(kConvoy).u8(0).text(u"Ab"));
    // A convoy's name is a zero byte and then a counted text. The empty name keeps both the byte
    // and the count of 1.
    row("rename convoy to nothing", [](RequestWorld& w) { return new ActionPlayerRenameConvoy(w.convoy.get(), {}); },
        Wire(17).u32(kConvoy).u8(0).u32(1));
    row("repair", [](RequestWorld& w) { return new ActionPlayerRepairConvoy(w.convoy.get()); }, Wire(18).u32(kConvoy));
    row("repair no convoy", [](RequestWorld&) { return new ActionPlayerRepairConvoy(nullptr); }, Wire(18).u32(0));
    row("dismiss sailors", [](RequestWorld& w) { return new ActionPlayerSailorsConvoy(w.convoy.get(), 12, false); },
        Wire(19).u32(kConvoy).u32(12).u8(0));
    // The 4 at the end is not an argument given here; the request supplies it itself.
    row("transfer sailors",
        [](RequestWorld& w) { return new ActionPlayerConvoyTransferSailors(w.convoy.get(), w.secondConvoy.get()); },
        Wire(20).u32(kConvoy).u32(kSecondConvoy).u32(4));
    row("swap captains",
        [](RequestWorld& w) { return new ActionPlayerConvoySwapCaptains(w.convoy.get(), w.secondConvoy.get()); },
        Wire(21).u32(kConvoy).u32(kSecondConvoy));
    row("pirate", [](RequestWorld& w) { return new ActionPlayerPirateConvoy(w.convoy.get(), true); },
        Wire(22).u32(kConvoy).u8(1));
    row("watch", [](RequestWorld& w) { return new ActionPlayerWatchConvoy(w.convoy.get(), false); },
        Wire(23).u32(kConvoy).u8(0));
    row("flotsam", [](RequestWorld& w) { return new ActionPlayerFlotsamConvoy(w.convoy.get(), w.flotsam.get()); },
        Wire(24).u32(kConvoy).u32(kFlotsam));
    // The packed value is split like a sea point, low half first: 0x00050004 gives 4 and then 5.
    row("expedition",
        [](RequestWorld& w) { return new ActionPlayerSendConvoyExpedition(w.convoy.get(), w.town.get(), 0x00050004); },
        Wire(25).u32(kConvoy).u32(kTown).u16(4).u16(5));
    // A null convoy is sent as id 0 in front of the slot number, and that empties slot 2.
    row("empty a convoy slot", [](RequestWorld& w) { return new ActionPlayerConvoyToSlot(w.player.get(), nullptr, 2); },
        Wire(26).u32(kPlayer).u32(0).u8(2));

    row("new cart train",
        [](RequestWorld& w) { return new ActionCl2SvTrekCreate(w.player.get(), w.town.get(), wide("T")); },
        Wire(61).u32(kPlayer).u32(kTown).u8(0).text(u"T"));
    row("fewer carts",
        [](RequestWorld& w) { return new ActionCl2SvTrekChangeCarts(w.player.get(), w.train.get(), -2); },
        Wire(62).u32(kPlayer).u32(kTrain).s32(-2));
    // The flag becomes a signed step: true gives 4 and false, in the next row, gives -4. The
    // request for carts above takes its signed number from the caller instead.
    row("more guards",
        [](RequestWorld& w) { return new ActionCl2SvTrekChangeGuards(w.player.get(), w.train.get(), true); },
        Wire(63).u32(kPlayer).u32(kTrain).s32(4));
    row("fewer guards",
        [](RequestWorld& w) { return new ActionCl2SvTrekChangeGuards(w.player.get(), w.train.get(), false); },
        Wire(63).u32(kPlayer).u32(kTrain).s32(-4));
    // The player comes last in the constructor but goes out between the train and the town.
    row("send cart train",
        [](RequestWorld& w) { return new ActionCl2SvTrekSend(w.train.get(), w.town.get(), w.player.get()); },
        Wire(64).u32(kTrain).u32(kPlayer).u32(kTown));
    row("rename cart train to nothing", [](RequestWorld& w) { return new ActionCl2SvTrekRename(w.train.get(), {}); },
        Wire(65).u32(kTrain).u8(0).u32(1));

    row("hire storekeeper", [](RequestWorld& w) { return new ActionStoreKeeperCreate(w.office.get()); },
        Wire(66).u32(kOffice));
    row("dismiss no storekeeper", [](RequestWorld&) { return new ActionStoreKeeperRemove(nullptr); }, Wire(67).u32(0));
    row("activate good",
        [](RequestWorld& w) { return new ActionStoreKeeperActivateGoods(w.keeper.get(), 19, true, false); },
        Wire(68).u32(kKeeper).u8(19).u8(1).u8(0));
    row("update good",
        [](RequestWorld& w) { return new ActionStoreKeeperUpdateGoods(w.keeper.get(), 3, false, -5, 1.25f); },
        Wire(69).u32(kKeeper).u8(3).u8(0).s32(-5).f32(1.25f));
    row("lock good", [](RequestWorld& w) { return new ActionStoreKeeperLock(w.keeper.get(), 2, true, true); },
        Wire(71).u32(kKeeper).u8(2).u8(1).u8(1));
    {
        // Modes and entries are parallel arrays indexed by good. The expected bytes grow in the
        // same loop that fills them, so the row follows kGoodCount if that changes.
        ActionStoreKeeperPaste::Modes modes{};
        ActionStoreKeeperPaste::Entries entries{};
        Wire expected(72);
        expected.u32(kKeeper);
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            modes[good] = 0x100 + good; // only the low byte travels
            // Apart from price1 the values vary with the good, so a record written at the wrong
            // index shows. Good 3 gives the mode byte 3, the prices 1.5 and 1.0 and the amounts 3
            // and -3: 17 bytes, with a good's mode directly before its entry.
            entries[good].price0 = 0.5f * static_cast<float>(good);
            entries[good].price1 = 1.0f;
            entries[good].amount0 = static_cast<std::int32_t>(good);
            entries[good].amount1 = -static_cast<std::int32_t>(good);
            expected.u8(static_cast<std::uint8_t>(good)).f32(0.5f * static_cast<float>(good)).f32(1.0f);
            expected.s32(static_cast<std::int32_t>(good)).s32(-static_cast<std::int32_t>(good));
        }
        // Both words are sent once, behind the last good, and in full width: 0x80000000 needs the
        // top one of its 32 bits.
        expected.u32(0x000F0001).u32(0x80000000);
        // The arrays are captured by value because this block has ended when a test calls the
        // builder; references to them would dangle.
        row("paste every good",
            [modes, entries](RequestWorld& w) {
                return new ActionStoreKeeperPaste(w.keeper.get(), modes, entries, 0x000F0001, 0x80000000);
            },
            expected);
    }

    // For a town the place is reduced to 0 or 1, so 5 goes out as 1. The convoy row below sends
    // its 7 untouched, so the two requests do not share this rule.
    row("observe town in place 1 given as 5", [](RequestWorld& w) { return new ActionObserveTown(1, 5, w.town.get()); },
        Wire(73).u8(1).u8(1).u32(kTown));
    row("empty a town observation place", [](RequestWorld&) { return new ActionObserveTown(0, 0, nullptr); },
        Wire(73).u8(0).u8(0).u32(0));
    row("observe convoy: the place byte as given",
        [](RequestWorld& w) { return new ActionObserveConvoy(2, 7, w.convoy.get()); },
        Wire(74).u8(2).u8(7).u32(kConvoy));
    row("observe ship", [](RequestWorld& w) { return new ActionObserveShip(1, 1, w.ship.get()); },
        Wire(75).u8(1).u8(1).u32(kShip));
    row("observe building", [](RequestWorld& w) { return new ActionObserveBuilding(3, w.building.get()); },
        Wire(76).u8(3).u32(kBuilding));
    row("observe cart train", [](RequestWorld& w) { return new ActionObserveTrek(0, w.train.get()); },
        Wire(77).u8(0).u32(kTrain));
    row("observe sea battle", [](RequestWorld& w) { return new ActionObserveSeaBattle(0, w.battle.get()); },
        Wire(78).u8(0).u32(kBattle));
    // Id 0 ends the observation, and the place in front of it says which one.
    row("stop observing a battle ship", [](RequestWorld&) { return new ActionObserveSeaBattleShip(1, nullptr); },
        Wire(79).u8(1).u32(0));

    // A trade has five places for ids: town, convoy, cart train, office and second convoy. Those
    // that take no part hold 0. Then come the good, the amount and 1 for selling or 0 for buying,
    // so this row ends in 3, 10, 1.
    row("convoy sells 10 of good 3 to a town",
        [](RequestWorld& w) { return new ActionTrade(w.convoy.get(), w.town.get(), 3, 10, true); },
        Wire(83).u32(kTown).u32(kConvoy).u32(0).u32(0).u32(0).s32(3).u32(10).u32(1));
    row("cart train buys from a town",
        [](RequestWorld& w) { return new ActionTrade(w.train.get(), w.town.get(), 0, 5, false); },
        Wire(83).u32(kTown).u32(0).u32(kTrain).u32(0).u32(0).s32(0).u32(5).u32(0));
    row("office and town", [](RequestWorld& w) { return new ActionTrade(w.office.get(), w.town.get(), 19, 1, true); },
        Wire(83).u32(kTown).u32(0).u32(0).u32(kOffice).u32(0).s32(19).u32(1).u32(1));
    row("convoy and office",
        [](RequestWorld& w) { return new ActionTrade(w.convoy.get(), w.office.get(), 4, 2, false); },
        Wire(83).u32(0).u32(kConvoy).u32(0).u32(kOffice).u32(0).s32(4).u32(2).u32(0));
    // The place depends on the kind of partner, not on the order of the arguments: the office is
    // given first, yet the cart train's id goes out ahead of it.
    row("office and cart train",
        [](RequestWorld& w) { return new ActionTrade(w.office.get(), w.train.get(), 5, 3, true); },
        Wire(83).u32(0).u32(0).u32(kTrain).u32(kOffice).u32(0).s32(5).u32(3).u32(1));
    // With two partners of one kind the order of the arguments does decide: the first convoy takes
    // the usual convoy place and the second takes the fifth.
    row("two convoys",
        [](RequestWorld& w) { return new ActionTrade(w.convoy.get(), w.secondConvoy.get(), 6, 4, true); },
        Wire(83).u32(0).u32(kConvoy).u32(0).u32(0).u32(kSecondConvoy).s32(6).u32(4).u32(1));

    // Requests that name a route by its owner have two places, the convoy's first and the cart
    // train's second, with 0 in the unused one.
    row("route for a convoy", [](RequestWorld& w) { return new ActionAutoTradeCreate(w.convoy.get()); },
        Wire(84).u32(kConvoy).u32(0));
    row("delete a cart train's route", [](RequestWorld& w) { return new ActionAutoTradeDelete(w.train.get()); },
        Wire(85).u32(0).u32(kTrain));
    // Unlike a convoy's name, a route's name has no zero byte before its count. The 3 covers A, B
    // and the closing zero.
    row("route name", [](RequestWorld& w) { return new ActionAutoTradeName(w.convoy.get(), wide("AB")); },
        Wire(86).u32(kConvoy).u32(0).u32(3).u16(u'A').u16(u'B').u16(0));
    row("route stop", [](RequestWorld& w) { return new ActionAutoTradeAddTown(w.train.get(), w.town.get()); },
        Wire(87).u32(0).u32(kTrain).u32(kTown));
    // The 32-bit 1000 goes out before the byte 5, the reverse of the constructor's order.
    row("route change", [](RequestWorld& w) { return new ActionAutoTradeChange(w.convoy.get(), 5, 1000); },
        Wire(88).u32(kConvoy).u32(0).u32(1000).u8(5));
    row("route order",
        [](RequestWorld& w) {
            auto* request = new ActionAutoTradeOrder(w.route.get(), w.player.get(), 2);
            // The order has to be set before the request is written. Its values go out rearranged:
            // the price factor 1.5 and the amount 50 first, then the constructor's 2 and the
            // order's 1 and 4.
            request->setOrder(1, 4, 50, 1.5f);
            return request;
        },
        Wire(89).u32(kRoute).u32(kPlayer).f32(1.5f).s32(50).u8(2).u8(1).u8(4));
    row("route switch", [](RequestWorld& w) { return new ActionAutoTradeSwitch(w.convoy.get(), 1, 2); },
        Wire(90).u32(kConvoy).u32(0).u8(1).u8(2));
    row("whole route",
        [](RequestWorld& w) { return new ActionAutoTradeRoute(w.train.get(), std::vector<std::uint8_t>{1, 2, 3}); },
        Wire(91).u32(0).u32(kTrain).u32(3).u8(1).u8(2).u8(3));
    // The constructor takes the good before the mode, but the mode is sent first: 2, 7, 1 becomes
    // 2, 1, 7.
    row("route mode: stop, mode, good",
        [](RequestWorld& w) { return new ActionAutoTradeMode(w.route.get(), w.player.get(), 2, 7, 1); },
        Wire(92).u32(kRoute).u32(kPlayer).u8(2).u8(1).u8(7));

    // With a convoy the request ends at the convoy's id. For a town, as in the next row, a 0 takes
    // that place and the town id follows, so the length depends on the target.
    row("ship to a convoy", [](RequestWorld& w) { return new ActionShipTransfer(w.ship.get(), w.convoy.get()); },
        Wire(93).u32(kShip).u32(kConvoy));
    row("ship laid up in a town", [](RequestWorld& w) { return new ActionShipTransfer(w.ship.get(), w.town.get()); },
        Wire(93).u32(kShip).u32(0).u32(kTown));
    // The cast picks the town overload, since a bare nullptr would fit the convoy pointer as well.
    // The town id is then still written, as 0.
    row("ship without convoy or town",
        [](RequestWorld& w) { return new ActionShipTransfer(w.ship.get(), static_cast<Database::Town*>(nullptr)); },
        Wire(93).u32(kShip).u32(0).u32(0));
    row("convoy from a ship", [](RequestWorld& w) { return new ActionShipCreateConvoy(w.ship.get(), wide("N"), 1); },
        Wire(94).u32(kShip).u8(0).text(u"N").u8(1));
    row("ship upgrade", [](RequestWorld& w) { return new ActionShipRequestUpgrade(w.ship.get(), 2); },
        Wire(95).u32(kShip).u8(2));
    row("new ship", [](RequestWorld& w) { return new ActionShipRequestBuild(w.town.get(), w.player.get(), 3); },
        Wire(96).u32(kTown).u32(kPlayer).u8(3));
    row("buy ship", [](RequestWorld& w) { return new ActionShipRequestBuy(w.ship.get(), w.rival.get()); },
        Wire(97).u32(kShip).u32(kRival));
    row("repair no ship", [](RequestWorld&) { return new ActionShipRequestRepair(nullptr); }, Wire(98).u32(0));
    row("sell ship", [](RequestWorld& w) { return new ActionShipRequestSell(w.ship.get()); }, Wire(99).u32(kShip));
    row("arm ship", [](RequestWorld& w) { return new ActionShipRequestBattleShip(w.ship.get(), true); },
        Wire(100).u32(kShip).u8(1));
    row("cancel own order",
        [](RequestWorld& w) {
            // The rival's order goes in first, so the player's own has index 1. The request sends
            // 900 and 2 from that order with the index between them; the 3 is not sent.
            w.yard->addOrder(w.rival.get(), 700, 1, 2);
            w.yard->addOrder(w.player.get(), 900, 2, 3);
            return new ActionShipRequestCancel(w.yard.get(), w.player.get(), 1);
        },
        Wire(101).u32(kYard).u32(kPlayer).u32(900).u16(1).u8(2));
    // Index 0 belongs to the rival, so the request keeps its length but carries zeros throughout,
    // the yard and player ids included.
    row("cancel another player's order",
        [](RequestWorld& w) {
            w.yard->addOrder(w.rival.get(), 700, 1, 2);
            return new ActionShipRequestCancel(w.yard.get(), w.player.get(), 0);
        },
        Wire(101).u32(0).u32(0).u32(0).u16(0).u8(0));
    // With one order in the list, 0 is the last valid index. Index 1 gives the same zeros as an
    // order of another player.
    row("cancel past the order list",
        [](RequestWorld& w) {
            w.yard->addOrder(w.player.get(), 900, 2, 3);
            return new ActionShipRequestCancel(w.yard.get(), w.player.get(), 1);
        },
        Wire(101).u32(0).u32(0).u32(0).u16(0).u8(0));

    // The byte after the ship's id tells the form of the target: 1 is followed by a ship id and 0,
    // in the next row, by the floats of a position.
    row("target ship",
        [](RequestWorld& w) { return new ActionSeaBattleShipTarget(w.battleShip.get(), w.enemyShip.get()); },
        Wire(102).u32(kBattleShip).u8(1).u32(kEnemyShip));
    row("target position: three of the four floats",
        [](RequestWorld& w) {
            return new ActionSeaBattleShipTarget(Database::Vector4{1.0f, 2.0f, 3.0f, 4.0f}, w.battleShip.get());
        },
        Wire(102).u32(kBattleShip).u8(0).f32(1).f32(2).f32(3));
    row("raise sails", [](RequestWorld& w) { return new ActionSeaBattleShipSails(w.battleShip.get(), true); },
        Wire(104).u32(kBattleShip).u8(1));
    // With empty rule tables no target is found, so the fields behind the ship go out as 0, while
    // the given 2 and the ship's id are still sent.
    row("broadside without a target in reach",
        [](RequestWorld& w) { return new ActionSeaBattleShipFire(emptyRules(), w.battleShip.get(), 2); },
        Wire(105).s32(2).u32(kBattleShip).u32(0).u32(0).u8(0).u8(0));
    // Without a ship the given 2 is not passed on. A -1 takes its place, and the message keeps its
    // length.
    row("broadside of no ship", [](RequestWorld&) { return new ActionSeaBattleShipFire(emptyRules(), nullptr, 2); },
        Wire(105).s32(-1).u32(0).u32(0).u32(0).u8(0).u8(0));
    row("ammunition", [](RequestWorld& w) { return new ActionSeaBattleShipAmmo(w.battleShip.get(), 2, 1); },
        Wire(106).u32(kBattleShip).u8(2).u8(1));
    // The null second argument travels as id 0 between the ship and the tactic 3.
    row("tactic", [](RequestWorld& w) { return new ActionSeaBattleShipTactic(w.battleShip.get(), nullptr, 3, 0); },
        Wire(107).u32(kBattleShip).u32(0).s32(3).u8(0));
    row("give up the battle", [](RequestWorld& w) { return new ActionSeaBattleAbort(w.battle.get()); },
        Wire(108).u32(kBattle));
    row("battle state", [](RequestWorld& w) { return new ActionSeaBattleState(w.battle.get(), 8, true); },
        Wire(109).u32(kBattle).s32(8).u8(1));
    row("ship selection",
        [](RequestWorld& w) { return new ActionSeaBattleShipSelection(w.player.get(), w.battleShip.get(), 1); },
        Wire(110).u32(kPlayer).u32(kBattleShip).u8(1));
    row("tower haste",
        [](RequestWorld& w) { return new ActionTownBattleTowerHaste(w.tower.get()); }, Wire(111).u32(kTower));

    row("donation", [](RequestWorld& w) { return new ActionUpgradeDonation(w.player.get(), w.town.get(), 300, 2); },
        Wire(112).u32(kPlayer).u32(kTown).s32(300).u8(2));
    row("tower upgrade", [](RequestWorld& w) { return new ActionUpgradeTower(w.tower.get(), w.player.get(), 1); },
        Wire(113).u32(kTower).u32(kPlayer).u8(1));
    // The amount is a signed 32-bit value between the player and the last byte; the tower upgrade
    // above sends no amount.
    row("building upgrade",
        [](RequestWorld& w) { return new ActionUpgradeBuilding(w.building.get(), w.player.get(), 1500, 0); },
        Wire(114).u32(kBuilding).u32(kPlayer).s32(1500).u8(0));
    return rows;
}

} // namespace SendTest
