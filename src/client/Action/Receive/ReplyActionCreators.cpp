// The client's classes of the replies and of the full world.
#include "client/Action/Receive/ActionReplyConvoyContent.h"
#include "client/Action/Receive/ActionReplyTrekContent.h"
#include "client/Action/Receive/ActionReplyWorldinfo.h"
#include "client/Action/Receive/ActionSyncWorld.h"
#include "client/Action/Receive/ActionSyncWorldCitizen.h"
#include "client/Action/Receive/ActionSyncWorldProduction.h"
#include "client/Action/Receive/ClientActionCreators.h"

namespace Client {

// Covers the replies to content and world requests and the parts of the full world. Each case
// returns a new object holding the client pointer, and the caller takes charge of it.
Shared::Sv2ClAction* createReplyAction(std::uint32_t number, ClientData* client)
{
    using Shared::Sv2ClActionType;
    switch (static_cast<Sv2ClActionType>(number)) {
    case Sv2ClActionType::ReplyConvoyContent:
        return new ActionReplyConvoyContent(client);
    case Sv2ClActionType::ReplyTrekContent:
        return new ActionReplyTrekContent(client);
    case Sv2ClActionType::ReplyWorldinfo:
        return new ActionReplyWorldinfo(client);
    case Sv2ClActionType::SyncWorld:
        return new ActionSyncWorld(client);
    case Sv2ClActionType::SyncWorldCitizen:
        return new ActionSyncWorldCitizen(client);
    case Sv2ClActionType::SyncWorldProduction:
        return new ActionSyncWorldProduction(client);
    // Any other number gives null, so the caller has to test the result. There is no fall back to
    // a shared class, so a number added to this family needs a case here.
    default:
        return nullptr;
    }
}

} // namespace Client
