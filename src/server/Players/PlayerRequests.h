#pragma once
// The requests about a player and its seat: the merchant house made when a client takes a seat in
// a new game, the link of a seat to the trader it plays in a loaded game, and the small settings
// of the player (connections, hints shown, logbook) and of the seat (avatar, market partner,
// voice).
//
// Who may ask: a seat a request names is the sender's own (a peer acts for its own slot whatever
// it names); a trader a request names must be the sender's trader, and the seat a connect links
// gets only a human player's trader. Every check that fails drops the request without a word.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/PlayerRequests.h"

#include <cstdint>

namespace Database {
class Office;
} // namespace Database

namespace Server {

// A new player's merchant house in a new game: start money and home town by the world's
// campaign stage, the shipyard's first offers, the trader, its office, convoys and daily events,
// the stage's own set-up and mission, and the seat's link to the trader.
class ServerActionPlayerCreate final : public PayloadRequest<Shared::PlayerCreateRequest> {
public:
    using PayloadRequest::PayloadRequest;

    // Campaign stages: 0 the free game, 1 to 7 the chapters.
    static constexpr std::uint8_t kLastStage = 7;
    // Ships the shipyard of the home town offers when a player arrives.
    static constexpr std::uint32_t kShipyardOffers = 4;
    // Sailors a town's market gains with each business built for a chapter's start.
    static constexpr std::uint32_t kStartSailors = 100;

    void execute(Shared::ActionContext& context) override;

    // ---- The set-up's steps, each on the records it is given ----

    // The home town's shipyard offers two ships of each of types 0 and 1, made for the town's
    // own trader (kind 0).
    static void stockShipyard(ServerData& server, Database::Town& town);
    // The player's chronicle line, its first update two steps on and its store keeper's price
    // memory; nothing but for a player with a home town.
    static void initPlayerTrader(ServerData& server, Database::Trader& trader);
    // The player's office in a town with a market (a guild member first, with the reputation
    // given), its office building, and n businesses taken over from the town merchant's
    // production; the town's people and stocks follow. Nothing in a town without a market.
    static void openStartOffice(ServerData& server, Database::Trader& trader, Database::Town& town, std::uint32_t n,
                                std::int32_t reputation);
    // A finished building of the type for the office, where a site is found; whether it stands.
    static bool buildStartBuilding(ServerData& server, Database::Office& office, std::uint8_t type);
    // One convoy of `count` ships of the type in the town, under a captain of random skills.
    static void formStartConvoy(ServerData& server, Database::Trader& trader, Database::Town& town,
                                std::uint32_t nameSlot, std::uint8_t shipType, std::uint32_t count);
    // The rank brought up to at least k, the money kept as it was; the pirates follow the rank.
    static void raiseRank(ServerData& server, Database::Trader& trader, std::uint8_t k);
    // The guild privilege bit through the trader's office in the town, or through the office.
    static void grantTownGuildPrivilege(Database::Trader& trader, Database::Town& town, std::uint32_t bit);
    static void grantOfficeGuildPrivilege(Database::Office& office, std::uint32_t bit);
    // The town merchant's businesses, picked at random while the budget lasts, pass to the
    // player; the merchant's emptied production slots get new businesses.
    static void takeOverTownBuildings(ServerData& server, Database::Trader& trader, Database::Town& town,
                                      std::uint32_t budget);
    // Goods 0 and 1 of every market fall to half their usual stock.
    static void halveStartGoods(RuleContext& context);
    // 200 units of the good in the player's office of town 10.
    static void fillOfficeStock(RuleContext& context, Database::Trader& trader, std::uint32_t good);
    // Three town sites that no town has become researched.
    static void revealTownSites(RuleContext& context);
    // Towns 0, 1 and 2 get random stocks and are unhappy.
    static void shuffleTownStocks(RuleContext& context);
    // The pirate clans are made, armed and sent out; the shipyards of the great towns open.
    static void preparePirates(ServerData& server, Database::Trader& trader);

private:
    // The stage's set-up after the trader is made, with the chapter's mission.
    void setUpStage(ServerData& server, std::uint8_t stage, Database::Trader& trader, Database::Town& home);
};

// A client joins a game whose trader exists: its seat is linked to the trader, and it learns the
// pause state and the running missions.
class ServerActionPlayerConnect final : public PayloadRequest<Shared::PlayerConnectRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The player's connect counter grows by one.
class ServerActionPlayerUpdate final : public PayloadRequest<Shared::PlayerUpdateRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A hint enters the player's logbook the first time it is shown.
class ServerActionPlayerTip final : public PayloadRequest<Shared::PlayerTipRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// An entry leaves the player's logbook.
class ServerActionPlayerLogbookRemove final : public PayloadRequest<Shared::PlayerLogbookRemoveRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The seat shows another avatar, one no other seat shows.
class ServerActionPlayerChangeAvatar final : public PayloadRequest<Shared::PlayerChangeAvatarRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The town whose market the seat trades with; none (255) without a town.
class ServerActionPlayerTownTrade final : public PayloadRequest<Shared::PlayerTownTradeRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The seat's voice setting.
class ServerActionPlayerVoice final : public PayloadRequest<Shared::PlayerVoiceRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
