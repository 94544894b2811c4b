#pragma once
// A player's requests about his town's affairs: the mayor starts or cancels the world's research,
// and a player has the advisor look over his office in a town again.
//
// Who may ask: the trader a request names must be the sender's; the research is the mayor's alone
// and the advisor looks at the sender's own office in the town. Otherwise nothing happens.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/InfoRequests.h"

#include <cstdint>

namespace Server {

// The town's mayor starts a research item while none runs, or cancels the one that runs, which
// loses its progress. The item that founds a new town needs a free town site, held for it while it
// runs.
class ServerActionRequestResearch final : public PayloadRequest<Shared::ResearchRequest> {
public:
    using PayloadRequest::PayloadRequest;

    // The research item that founds a town: its branch and its place in the branch.
    static constexpr std::uint8_t kTownFoundingBranch = 1;
    static constexpr std::uint8_t kTownFoundingPosition = 1;

    void execute(Shared::ActionContext& context) override;
};

// The advisor's warnings of the player's office in the town are looked over again.
class ServerActionRequestAdvisor final : public PayloadRequest<Shared::AdvisorRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
