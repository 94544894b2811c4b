#pragma once
// A player's requests about his town's affairs: the mayor starts or cancels the world's research,
// and a player has the advisor look over his office in a town again.
//
// Who may ask: the trader a request names must be the sender's; the research is the mayor's alone
// and the advisor looks at the sender's own office in the town. Otherwise nothing happens.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class Town;
class Trader;
} // namespace Database

namespace Server {

// The town's mayor starts a research item while none runs, or cancels the one that runs, which
// loses its progress. The item that founds a new town needs a free town site, held for it while it
// runs.
class ServerActionRequestResearch final : public FieldRequest<ServerActionRequestResearch> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::RequestResearch;
    // The research item that founds a town: its branch and its place in the branch.
    static constexpr std::uint8_t kTownFoundingBranch = 1;
    static constexpr std::uint8_t kTownFoundingPosition = 1;

    ServerActionRequestResearch();
    ServerActionRequestResearch(Database::Trader* trader, Database::Town* town, std::uint8_t item, bool start);
    ~ServerActionRequestResearch() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_item, self.m_start);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_item = 0;
    std::uint8_t m_start = 0; // not 0: start; 0: cancel
};

// The advisor's warnings of the player's office in the town are looked over again.
class ServerActionRequestAdvisor final : public FieldRequest<ServerActionRequestAdvisor> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::RequestAdvisor;

    ServerActionRequestAdvisor();
    ServerActionRequestAdvisor(Database::Trader* trader, Database::Town* town);
    ~ServerActionRequestAdvisor() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
};

} // namespace Server
