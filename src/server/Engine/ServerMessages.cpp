/*
 * Pins message ids at compile time, instantiates the one-record messages and passes messages to
 * the server's queue. The message about a beaten convoy reads both owners while it is built, so
 * listeners get them as they stood then.
 */
#include "server/Engine/ServerMessages.h"

#include "database/Fleet/Ship.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Sovereign.h"
#include "database/Traders/Office.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"

namespace Server {

// The type 9 is the low byte and the code the next one: PlayerTrade, code 7, gives 7 * 256 + 9 =
// 1801.
static_assert(MsgPlayerTrade::kId == 1801);
static_assert(MsgMissionUserAction::idFor(0) == 1289);
static_assert(MsgConvoyDefeated::kId == 5897);
static_assert(MsgBuildingRemoved::kId == 6921);
static_assert(MsgTreasureMap::kId == 7945);
static_assert(MsgTreasureFound::kId == 8201);

// The record classes must be complete here, because record() casts down from Database::Data.
template class ObjectMessage<Database::Trader>;
template class ObjectMessage<Database::Office>;
template class ObjectMessage<Database::Sovereign>;
template class ObjectMessage<Database::Convoy>;
template class ObjectMessage<Database::Town>;
template class ObjectMessage<Database::Ship>;
template class ObjectMessage<Database::Mission>;
template class ObjectMessage<Database::Building>;
template class ObjectMessage<Database::World>;

void post(ServerData& server, const Core::Message* message)
{
    if (message == nullptr) {
        return;
    }
    server.messages().post(*message);
    // Released only after posting, when the queue holds its own reference; a caller without
    // another reference must not touch the message again.
    message->removeReference();
}

namespace {

std::int32_t ownerIdOf(const Database::Convoy* convoy)
{
    // A null convoy and one without an owner both end up null here.
    const Database::Trader* owner = convoy != nullptr ? convoy->owner() : nullptr;
    return owner != nullptr ? static_cast<std::int32_t>(owner->id()) : MsgConvoyDefeated::kNoOwnerId;
}

std::uint32_t ownerKindOf(const Database::Convoy* convoy)
{
    const Database::Trader* owner = convoy != nullptr ? convoy->owner() : nullptr;
    return owner != nullptr ? owner->kind : MsgConvoyDefeated::kNoOwnerKind;
}

} // namespace

MsgConvoyDefeated::MsgConvoyDefeated(Database::Convoy* defeated, Database::Convoy* victor)
    : Core::Message(kId), m_defeated(defeated), m_victor(victor), m_defeatedOwnerId(ownerIdOf(defeated)),
      m_victorOwnerId(ownerIdOf(victor)), m_defeatedOwnerKind(ownerKindOf(defeated)),
      m_victorOwnerKind(ownerKindOf(victor))
{
}

} // namespace Server
