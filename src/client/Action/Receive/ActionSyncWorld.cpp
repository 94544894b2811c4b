#include "client/Action/Receive/ActionSyncWorld.h"

#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "core/Report.h"
#include "database/Traders/Trader.h"
#include "database/World/WorldOwner.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/Sync/Translation.h"

#include <utility>
#include <vector>

namespace Client {

namespace {

constexpr const char* kSource = ".\\Action\\Receive\\ActionSyncWorld";
constexpr int kEndMarkLine = 77;
constexpr const char* kFunction = "Client::ActionSyncWorld::deserialize";

Shared::ActionStreamError reasonOf(Serialization::LoadError error)
{
    using Serialization::LoadError;
    switch (error) {
    case LoadError::ShortRead:
        return Shared::ActionStreamError::ShortRead;
    case LoadError::CountTooLarge:
        return Shared::ActionStreamError::CountTooLarge;
    case LoadError::UnknownType:
    case LoadError::UnregisteredImport:
        return Shared::ActionStreamError::UnknownType;
    case LoadError::WrongClass:
        return Shared::ActionStreamError::WrongClass;
    default:
        return Shared::ActionStreamError::Malformed;
    }
}

Shared::ActionStreamError reasonOf(Shared::Translation::AddResult result)
{
    return result == Shared::Translation::AddResult::IdOutOfRange ? Shared::ActionStreamError::IdOutOfRange
                                                                  : Shared::ActionStreamError::IdInUse;
}

} // namespace

ActionSyncWorld::ActionSyncWorld(ClientData* client) : Shared::Sv2ClAction(kType), m_client(client) {}

ActionSyncWorld::~ActionSyncWorld()
{
    // A world the simulation did not take is ours to take apart.
    if (m_world && !m_handedOver) {
        const Database::WorldOwner disposed(std::move(m_world));
    }
}

void ActionSyncWorld::read(Shared::Translation& translation, Shared::ActionReader& in)
{
    Serialization::BinaryInArchive& archive = in.archive();
    const std::uint32_t length = archive.admitCount(in.u32(), 1);
    std::vector<std::uint8_t> blob(archive.capacityFor(length, 1));
    if (!blob.empty()) {
        archive.loadBinary(blob.data(), static_cast<int>(blob.size()));
    }
    if (blob.size() < length) {
        // Only our own stream gets here: it ends inside the world, which the archive reports.
        in.u8();
    }
    const std::uint32_t endMark = in.u32();
    if (in.failed()) {
        return;
    }
    if (endMark != kEndMark) {
        if (!in.checked()) {
            Core::raiseError(kReportChannel, kSource, kEndMarkLine, kFunction, "end mark not found");
        }
        in.refuse(Shared::ActionStreamError::Malformed);
        return;
    }

    // The archive's leading byte, then the world as one object (FF FF FF FF: none).
    const std::uint8_t* object = blob.size() > 1 ? blob.data() + 1 : nullptr;
    const int objectLength = blob.size() > 1 ? static_cast<int>(blob.size() - 1) : 0;
    Core::RefPtr<Database::World> loaded;
    if (!in.checked()) {
        Serialization::loadObjectFromBytes(object, objectLength, loaded);
    } else if (objectLength > 0) {
        const Serialization::LoadResult result = Serialization::loadCheckedObjectFromBytes(object, objectLength, loaded);
        if (!result.ok()) {
            in.refuse(reasonOf(result.error()));
            return;
        }
    }
    m_world = std::move(loaded);

    // Both sides name the records alike: the ids the records carry are kept.
    const Shared::Translation::AddResult ids = translation.registerWorld(m_world.get(), false);
    if (ids != Shared::Translation::AddResult::Ok && in.checked()) {
        in.refuse(reasonOf(ids));
        return;
    }
    if (in.checked()) {
        m_handOverPending = true;
    } else {
        handOver();
    }
}

void ActionSyncWorld::handOver()
{
    m_handOverPending = false;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    if (simulation == nullptr || !m_world) {
        return;
    }
    simulation->setWorld(m_world.get());
    m_handedOver = simulation->world() == m_world.get();
}

void ActionSyncWorld::execute(Shared::ActionContext&)
{
    if (m_handOverPending) {
        handOver();
    }
    if (m_client == nullptr) {
        return;
    }
    // A human player's trader is a free seat unless the host's table of players, which the host
    // sends ahead of the world, names it as a slot's trader.
    UiProxySet* proxies = m_client->getUiProxies();
    const auto taken = [&](const Database::Trader& trader) {
        return proxies != nullptr && proxies->net().playsTrader(trader.id());
    };
    Database::Trader* freeSeat = nullptr;
    std::size_t freeSeats = 0;
    if (m_world) {
        for (const auto& trader : m_world->traders()) {
            if (trader && trader->kind == Database::Trader::kHumanPlayer && !taken(*trader)) {
                freeSeat = trader.get();
                ++freeSeats;
            }
        }
    }
    SendActionQueue* queue = m_client->getSendQueue();
    StateMgr* state = m_client->getStateMgr();
    if (queue == nullptr) {
        return;
    }
    const std::uint8_t slot = state != nullptr ? state->observation().localPlayerSlot() : Observation::kNoPlayerSlot;
    if (freeSeats == 1) {
        queue->push(new ActionPlayerConnect(freeSeat, slot));
    } else if (slot == 0) {
        // The player's choices for a new trader are not kept by the client yet: an empty profile.
        queue->push(new ActionPlayerCreate(slot, Shared::PlayerProfile{}));
    }
}

} // namespace Client
