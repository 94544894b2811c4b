#include "server/Players/GameRequests.h"

#include "core/Report.h"
#include "database/Battles/SeaBattle.h"
#include "database/Events/Event.h"
#include "database/Fleet/Convoy.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleSeats.h"
#include "server/Engine/ChatLimit.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/GameSpeed.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SystemActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Game/DbActionGameActivity.h"
#include "shared/DbAction/Game/DbActionGamePauseInfo.h"
#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetKick.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Server {

namespace {

// The kind of a stored town election event.
constexpr std::uint32_t kElectionEvent = 2;
// The town status flag of a town without a stored election (bit 16; the low bits belong to
// the town's buildings and rules, 0x10 to its coinage).
constexpr std::uint32_t kNoElectionFlag = 0x10000;
// The convoy flag that says its figures are its own, not its ships'.
constexpr std::uint16_t kOwnFiguresFlag = 0x8;
// A loaded real-time battle is fought out automatically with this outcome.
constexpr std::uint32_t kLoadedBattleOutcome = 5;
// The missions of the research kind that still run have states up to this.
constexpr std::uint32_t kLastRunningState = 3;

// A leave or quit: a peer's own GUID, whatever its request names.
std::uint64_t leaverGuid(const ServerRequest& request, std::uint64_t named)
{
    return request.sender().isHost() ? named : *request.sender().peer;
}

// The world's set of sites under research, rebuilt from the research block's current site and the
// running missions of the research kind (each the site of its first object's town).
void rebuildResearchSites(const Shared::DataMgr& rules, Database::World& world)
{
    Database::TownSiteSet sites;
    const std::uint8_t current = world.research().secondIndex;
    if (current < Database::TownSiteSet::siteCount()) {
        sites.set(current);
    }
    if (rules.missionByName(ServerActionLoadGame::kResearchMissionKind) != nullptr) {
        const std::uint32_t key = Shared::DataMgr::missionNameHash(ServerActionLoadGame::kResearchMissionKind);
        for (const auto& mission : world.missionBlock().missions) {
            if (!mission || mission->kindKey() != key || mission->state() > kLastRunningState ||
                mission->objects().listA.empty()) {
                continue;
            }
            if (const auto* town = dynamic_cast<const Database::Town*>(mission->objects().listA.front().get())) {
                sites.set(town->index);
            }
        }
    }
    world.replaceResearchSites(sites);
}

} // namespace

namespace DbAccess {

void repairLoadedWorld(RuleContext& context)
{
    Database::World* world = context.currentWorld();
    if (world == nullptr) {
        return;
    }
    for (const auto& battle : world->seaBattles()) {
        if (battle && battle->realTime()) {
            battle->initialize(battle->world(), battle->firstParty(), battle->secondParty(), battle->kind(),
                               kLoadedBattleOutcome);
        }
    }
    rebuildResearchSites(context.rules(), *world);
    for (const auto& town : world->towns()) {
        if (!town) {
            continue;
        }
        bool election = false;
        if (town->dataPart) {
            for (const auto& event : town->dataPart->events) {
                election = election || (event && event->kind() == kElectionEvent);
            }
        }
        town->setStatusFlags(kNoElectionFlag, !election);
    }
    for (const auto& trader : world->traders()) {
        for (const auto& convoy : trader->convoys) {
            if (convoy && (convoy->flagWord() & kOwnFiguresFlag) == 0) {
                convoy->recalculate();
            }
        }
    }
}

} // namespace DbAccess

void ServerActionGameGuid::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    // The host announces each client: its own, and a peer once its join is accepted. A peer's
    // own announcement neither takes a seat nor changes the entry its join made.
    if (!sender().isHost()) {
        return;
    }
    Shared::ClientInfo info = m_payload.info;
    info.capName();
    s.clients().add(info);
    s.clients().announceAll();
}

void ServerActionGameLeave::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    const std::uint64_t leaver = leaverGuid(*this, m_payload.guid);
    if (!s.clients().remove(leaver)) {
        return;
    }
    s.chatLimit().forget(leaver);
    s.clients().announceAll();
    DbAccess::settleUndecidableBattles(s);
    DbAccess::updateGamePause(s);
}

void ServerActionStartGame::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!fromHostSlot(s.clients()) || s.simulation().world() != nullptr) {
        return;
    }
    s.startNewGame(m_payload.settings);
}

void ServerActionLoadGame::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    if (!fromHostSlot(s.clients()) || s.simulation().world() != nullptr) {
        return;
    }
    s.loadGame(m_payload.bytes.data(), static_cast<std::int32_t>(m_payload.bytes.size()));
    DbAccess::repairLoadedWorld(context);
}

void ServerActionQuitGame::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    // Only the host ends the game for everyone; anyone else quitting just leaves.
    const bool host = fromHostSlot(s.clients());
    if (s.clients().remove(leaverGuid(*this, m_payload.guid))) {
        DbAccess::settleUndecidableBattles(s);
    }
    if (m_payload.keepGame == 0 && host) {
        s.sendQueue().push(new ServerActionGameEnd(s));
    }
}

void ServerActionGameSpeed::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    const std::uint8_t slot = actingSlot(s.clients(), m_payload.slot);
    switch (static_cast<DbAccess::SpeedCommand>(m_payload.command)) {
    case DbAccess::SpeedCommand::FastForward:
        if (s.clients().setBattleSpeedVote(1, slot)) {
            DbAccess::sendGameSpeed(s, m_payload.command);
            DbAccess::updateGamePause(s);
        }
        return;
    case DbAccess::SpeedCommand::Back: {
        if (s.clients().setBattleSpeedVote(0, slot)) {
            return;
        }
        const std::int32_t speed = s.simulation().timer().speedIndex();
        if (speed == 4 || speed == 5 || speed == 10) {
            DbAccess::sendGameSpeed(s, m_payload.command);
            DbAccess::updateGamePause(s);
        }
        return;
    }
    case DbAccess::SpeedCommand::Faster:
    case DbAccess::SpeedCommand::Slower:
        if (fromHostSlot(s.clients(), m_payload.slot)) {
            DbAccess::sendGameSpeed(s, m_payload.command);
        }
        return;
    }
}

void ServerActionGameSave::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    const std::uint8_t slot = actingSlot(s.clients(), m_payload.slot);
    // One saved world at a time goes to a client: a request while its last one still waits for
    // delivery is answered by that one.
    for (const ServerData::Reply& reply : s.replies()) {
        if (reply.slot == slot && reply.action && reply.action->type() == ServerActionSystemSaved::kType) {
            return;
        }
    }
    std::vector<std::uint8_t> bytes;
    if (!s.simulation().saveWorld(bytes)) {
        return;
    }
    const Database::World* world = s.simulation().world();
    auto* saved = new ServerActionSystemSaved(std::move(bytes), world->playTime(), m_payload.saveFlag ? 1 : 0, slot);
    s.replies().push_back({Core::RefPtr<Shared::Sv2ClAction>::adopt(saved), slot});
}

void ServerActionGamePause::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    const std::uint8_t slot = actingSlot(s.clients(), m_payload.slot);
    const bool set = m_payload.set;
    const std::uint8_t bits = m_payload.bits;
    if ((bits & ServerData::kClientPauseReasons) != 0) {
        if (ClientRecord* client = s.clients().at(slot)) {
            client->pauseBits = set ? client->pauseBits | bits : client->pauseBits & ~std::uint32_t{bits};
        }
        queueAction(s, new ServerActionDbUpdate<Shared::DbActionGamePauseInfo>(s, slot, 0));
    }
    Core::raiseReport(ServerData::kReportChannel, ".\\Action\\Receive\\ServerActionGame.cpp", 0,
                      "Server::ServerActionGamePause::execute", "Server pause %u %u %u", unsigned{slot},
                      unsigned{bits}, set ? 1u : 0u);
    DbAccess::updateGamePause(s);
}

void ServerActionGameActivity::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!fromHostSlot(s.clients())) {
        return;
    }
    if (Database::World* world = s.simulation().world()) {
        queueAction(s, new ServerActionDbUpdate<Shared::DbActionGameActivity>(s, world, m_payload.activity));
    }
}

void ServerActionGameChat::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    const std::uint8_t slot = actingSlot(s.clients(), m_payload.slot);
    if (!sender().isHost()) {
        const std::uint64_t peer = *sender().peer;
        switch (s.chatLimit().take(peer, s.frameTime().seconds)) {
        case ChatLimit::Verdict::Relay:
            break;
        case ChatLimit::Verdict::Refuse:
            return;
        case ChatLimit::Verdict::Drop: {
            std::vector<std::uint64_t>& leaving = s.disconnecting();
            if (std::find(leaving.begin(), leaving.end(), peer) == leaving.end()) {
                CORE_REPORT(ServerData::kReportChannel, "Server::ServerActionGameChat::execute",
                            "peer %llu keeps chatting past %u lines and %g a second: disconnected",
                            static_cast<unsigned long long>(peer), s.chatLimit().rate().burst,
                            s.chatLimit().rate().linesPerSecond);
                leaving.push_back(peer);
            }
            return;
        }
        }
    }
    // No line is longer than a player can type, whoever sent it.
    const std::u16string_view text = m_payload.text.view();
    const Core::WideString line =
        text.size() > Shared::GameChatRequest::kMaxChars
            ? Core::WideString(text.substr(0, Shared::GameChatRequest::kMaxChars))
            : m_payload.text;
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionNetChat>(s, slot, line));
}

void ServerActionGameKick::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    // The host's own client names itself; a peer is the client its transport says it is.
    const std::uint8_t requester =
        sender().isHost() ? s.clients().slotOf(m_payload.requester) : senderSlot(s.clients());
    if (requester != kHostSlot || s.clients().find(m_payload.kicked) == nullptr) {
        return;
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionNetKick>(s, m_payload.kicked, 0));
}

void ServerActionGamePauseOnTrade::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (fromHostSlot(s.clients(), m_payload.slot)) {
        s.simulation().setPauseOnTrade(m_payload.option);
    }
}

} // namespace Server
