// The client's classes of the notices the server sends: building upgrades, mission dialogs and
// updates, user messages, videos, rivals, failed selections, scenario ends and the sea map.
#include "client/Action/Receive/ActionMessageBuildingUpgrade.h"
#include "client/Action/Receive/ActionMessageMissionDialog.h"
#include "client/Action/Receive/ActionMessageRival.h"
#include "client/Action/Receive/ActionMessageScenarioEnds.h"
#include "client/Action/Receive/ActionMessageSeaMapUpdate.h"
#include "client/Action/Receive/ActionMessageSelectionFailed.h"
#include "client/Action/Receive/ActionMessageUserMessage.h"
#include "client/Action/Receive/ActionMessageVideo.h"
#include "client/Action/Receive/ActionSv2ClMissionUpdate.h"
#include "client/Action/Receive/ClientActionCreators.h"

namespace Client {

Shared::Sv2ClAction* createMessageAction(std::uint32_t number, ClientData* client)
{
    using Shared::Sv2ClActionType;
    switch (static_cast<Sv2ClActionType>(number)) {
    case Sv2ClActionType::MessageBuildingUpgrade:
        return new ActionMessageBuildingUpgrade(client);
    case Sv2ClActionType::MessageMissionDialog:
        return new ActionMessageMissionDialog(client);
    case Sv2ClActionType::MessageUserMessage:
        return new ActionMessageUserMessage(client);
    case Sv2ClActionType::MessageVideo:
        return new ActionMessageVideo(client);
    case Sv2ClActionType::MessageRival:
        return new ActionMessageRival(client);
    case Sv2ClActionType::MessageSelectionFailed:
        return new ActionMessageSelectionFailed(client);
    case Sv2ClActionType::MessageScenarioEnds:
        return new ActionMessageScenarioEnds(client);
    case Sv2ClActionType::MessageSeaMapUpdate:
        return new ActionMessageSeaMapUpdate(client);
    case Sv2ClActionType::MissionUpdate:
        return new ActionSv2ClMissionUpdate(client);
    default:
        // The events, hideouts and network numbers whose rows still name this creator: their
        // shared classes, without the client's reaction.
        return createSharedAction(number, client);
    }
}

} // namespace Client
