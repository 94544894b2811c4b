// The client's classes of the world-event, hideout and network-session numbers.
#include "client/Action/Receive/ActionNetChat.h"
#include "client/Action/Receive/ActionNetClient.h"
#include "client/Action/Receive/ActionNetKick.h"
#include "client/Action/Receive/ActionNetServer.h"
#include "client/Action/Receive/ActionNetServerInfo.h"
#include "client/Action/Receive/ActionSv2ClEventEldermanEventCreate.h"
#include "client/Action/Receive/ActionSv2ClEventEldermanEventUpdate.h"
#include "client/Action/Receive/ActionSv2ClEventExpeditionCreate.h"
#include "client/Action/Receive/ActionSv2ClEventExpeditionPosition.h"
#include "client/Action/Receive/ActionSv2ClEventWorldDestroy.h"
#include "client/Action/Receive/ActionSv2ClHideoutTransfer.h"
#include "client/Action/Receive/ClientActionCreators.h"

namespace Client {

// Picks the class by number and returns a new object that holds the client pointer it was given.
// The caller receives a raw pointer and takes charge of the object. Nothing is read or applied
// here; that happens later on the object itself.
Shared::Sv2ClAction* createEventAction(std::uint32_t number, ClientData* client)
{
    using Shared::Sv2ClActionType;
    // The number is cast to the enumeration without a check beforehand, so the default branch has
    // to take whatever matches no case. A new action class needs its own case here as well as its
    // header above.
    switch (static_cast<Sv2ClActionType>(number)) {
    case Sv2ClActionType::EventWorldDestroy:
        return new ActionSv2ClEventWorldDestroy(client);
    case Sv2ClActionType::EventExpeditionCreate:
        return new ActionSv2ClEventExpeditionCreate(client);
    case Sv2ClActionType::EventExpeditionPosition:
        return new ActionSv2ClEventExpeditionPosition(client);
    case Sv2ClActionType::EventEldermanEventCreate:
        return new ActionSv2ClEventEldermanEventCreate(client);
    case Sv2ClActionType::EventEldermanEventUpdate:
        return new ActionSv2ClEventEldermanEventUpdate(client);
    case Sv2ClActionType::HideoutTransfer:
        return new ActionSv2ClHideoutTransfer(client);
    case Sv2ClActionType::NetClient:
        return new ActionNetClient(client);
    case Sv2ClActionType::NetChat:
        return new ActionNetChat(client);
    case Sv2ClActionType::NetKick:
        return new ActionNetKick(client);
    case Sv2ClActionType::NetServer:
        return new ActionNetServer(client);
    case Sv2ClActionType::NetServerInfo:
        return new ActionNetServerInfo(client);
    // Null tells the caller that the number belongs to another family, so the result must be
    // tested before use. Unlike createMessageAction(), there is no fall back to the shared class.
    default:
        return nullptr;
    }
}

} // namespace Client
