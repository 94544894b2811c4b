#pragma once
// The information requests: data the server sends only when asked, a research of a town and the
// town's advisor.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/InfoRequests.h"

#include <cstdint>

namespace Client {

// Asks for the data of a kind (Shared::InfoRequest::SubType).
class ActionRequest final : public SendRequest<Shared::InfoRequest> {
public:
    ActionRequest(Database::Trader* player, std::uint8_t kind) : SendRequest({.record = player, .subType = kind}) {}
};

class ActionRequestResearch final : public SendRequest<Shared::ResearchRequest> {
public:
    ActionRequestResearch(Database::Trader* player, Database::Town* town, std::uint8_t research, bool flag)
        : SendRequest({.trader = player, .town = town, .item = research, .start = flag})
    {
    }
};

class ActionRequestAdvisor final : public SendRequest<Shared::AdvisorRequest> {
public:
    ActionRequestAdvisor(Database::Trader* player, Database::Town* town) : SendRequest({.trader = player, .town = town})
    {
    }
};

} // namespace Client
