// The client's classes of the system numbers.
#include "client/Action/Receive/ActionSystem.h"
#include "client/Action/Receive/ClientActionCreators.h"

namespace Client {

// Maps a system number to a newly allocated action built with the given client. The caller
// receives a raw pointer from new and so decides its lifetime. The client pointer is handed on
// without a null check.
Shared::Sv2ClAction* createSystemAction(std::uint32_t number, ClientData* client)
{
    using Shared::Sv2ClActionType;
    switch (static_cast<Sv2ClActionType>(number)) {
    case Sv2ClActionType::SystemPauseNoAction:
        return new ActionSystemPauseNOACTION(client);
    case Sv2ClActionType::SystemPause:
        return new ActionSystemPause(client);
    case Sv2ClActionType::SystemSpeed:
        return new ActionSystemSpeed(client);
    case Sv2ClActionType::SystemLink:
        return new ActionSystemLink(client);
    case Sv2ClActionType::SystemTime:
        return new ActionSystemTime(client);
    case Sv2ClActionType::SystemSaved:
        return new ActionSystemSaved(client);
    case Sv2ClActionType::SystemFailure:
        return new ActionSystemFailure(client);
    // A number outside this group gives null and allocates nothing, so the result must be tested
    // before use.
    default:
        return nullptr;
    }
}

} // namespace Client
