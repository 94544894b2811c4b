#pragma once
// The player's automatic trade routes: giving a convoy or a cart train a route, deleting and
// naming it, adding towns, changing its stops and orders, loading a whole route, and starting and
// stopping it. Apart from starting and stopping, a request only checks what it is asked and
// queues the shared route change, which every client applies as the server does.
//
// Who may ask: the convoy or cart train a request changes, and the carrier of a route it names,
// belong to the sender's trader; a trader it names is the sender's trader. A carrier of anyone
// else counts as not named (a request naming a convoy and a cart train may still act on the cart
// train). A name is at most a route's 1024 units; a stop index lies below the route's stop count.
// Every check that fails drops the request without a word.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"

#include <cstdint>
#include <vector>

namespace Database {
class AutoTradeLogic;
class Convoy;
class Town;
class Trader;
class Trek;
} // namespace Database

namespace Server {

// A route for a player's convoy, or else cart train, that has none, numbered by the player's
// route counter.
class ServerActionAutoTradeCreate final : public FieldRequest<ServerActionAutoTradeCreate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeCreate;

    ServerActionAutoTradeCreate();
    ServerActionAutoTradeCreate(Database::Convoy* convoy, Database::Trek* trek);
    ~ServerActionAutoTradeCreate() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_trek);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
};

// The convoy's route, or else the cart train's, is given up.
class ServerActionAutoTradeDelete final : public FieldRequest<ServerActionAutoTradeDelete> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeDelete;

    ServerActionAutoTradeDelete();
    ServerActionAutoTradeDelete(Database::Convoy* convoy, Database::Trek* trek);
    ~ServerActionAutoTradeDelete() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_trek);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
};

// The route of a player's convoy, or else cart train, takes a new name: a count of UTF-16 units
// and the units, a terminating 0 among them or not.
class ServerActionAutoTradeName final : public FieldRequest<ServerActionAutoTradeName> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeName;
    // Units of a name before its terminating 0, as a route holds them.
    static constexpr std::size_t kMaxNameLength = 1024;

    ServerActionAutoTradeName();
    ServerActionAutoTradeName(Database::Convoy* convoy, Database::Trek* trek, std::vector<char16_t> name);
    ~ServerActionAutoTradeName() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_trek);
        v.template list<std::uint32_t>(self.m_name);
    }

    void execute(Shared::ActionContext& context) override;

    // The name as read, with a terminating 0 added when it has units and lacks one at the end.
    std::vector<char16_t> terminatedName() const;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    std::vector<char16_t> m_name;
};

// A town joins the end of a route: the convoy's when the town takes such a convoy, else the cart
// train's; a carrier without a route gets one first. A route of kMaxStops takes no further stop,
// and the town of the last stop is not added again.
class ServerActionAutoTradeAddTown final : public FieldRequest<ServerActionAutoTradeAddTown> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeAddTown;
    static constexpr std::size_t kMaxStops = 18;
    // The town's access flags: no convoy puts in at all, or no convoy barred from rivers.
    static constexpr std::uint32_t kClosedToConvoys = 0x10;
    static constexpr std::uint32_t kClosedToRiverBarred = 0x1;

    ServerActionAutoTradeAddTown();
    ServerActionAutoTradeAddTown(Database::Convoy* convoy, Database::Trek* trek, Database::Town* town);
    ~ServerActionAutoTradeAddTown() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_trek);
        v.ref(self.m_town);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::Town> m_town;
};

// A command for the route of a player's convoy, or else cart train: start it, stop it, copy a
// stop's orders from the stop before it, or one of the stop changes the route itself applies.
class ServerActionAutoTradeChange final : public FieldRequest<ServerActionAutoTradeChange> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeChange;
    static constexpr std::uint8_t kStart = 6;
    static constexpr std::uint8_t kStop = 7;
    static constexpr std::uint8_t kCopyOrders = 8;
    // A started carrier's AI first looks at it this many steps later.
    static constexpr std::uint32_t kAiDelay = 2;
    // A convoy busier than this (an activity state above it) is not started.
    static constexpr std::uint32_t kLastStartableActivity = 8;
    // The cart train's flag byte: sold at its stop, running its route.
    static constexpr std::uint8_t kTrekSold = 0x2;
    static constexpr std::uint8_t kTrekRouteRuns = 0x4;
    // The kind of a cart train that runs a route.
    static constexpr std::uint32_t kCartRoute = 2;

    ServerActionAutoTradeChange();
    ServerActionAutoTradeChange(Database::Convoy* convoy, Database::Trek* trek, std::uint32_t value,
                                std::uint8_t command);
    ~ServerActionAutoTradeChange() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_trek);
        v.field(self.m_value, self.m_command);
    }

    void execute(Shared::ActionContext& context) override;

private:
    void changeConvoy(ServerData& server, Database::Convoy& convoy);
    void changeTrek(ServerData& server, Database::Trek& trek);

    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    std::uint32_t m_value = 0;
    std::uint8_t m_command = 0;
};

// One order of a stop. Order kinds 0 and 1 carry a price factor (a float's bits) and also make it
// the trader's default for the good; kinds 2 and 3 need the trader's office in the stop's town.
class ServerActionAutoTradeChangeOrder final : public FieldRequest<ServerActionAutoTradeChangeOrder> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeChangeOrder;

    ServerActionAutoTradeChangeOrder();
    ServerActionAutoTradeChangeOrder(Database::AutoTradeLogic* route, Database::Trader* trader, std::uint32_t value,
                                     std::uint32_t secondValue, std::uint8_t stop, std::uint8_t kind,
                                     std::uint8_t good);
    ~ServerActionAutoTradeChangeOrder() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_route);
        v.ref(self.m_trader);
        v.field(self.m_value, self.m_secondValue, self.m_stop, self.m_kind, self.m_good);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    Core::RefPtr<Database::Trader> m_trader;
    std::uint32_t m_value = 0;
    std::uint32_t m_secondValue = 0;
    std::uint8_t m_stop = 0;
    std::uint8_t m_kind = 0;
    std::uint8_t m_good = 0;
};

// Lifts one half of every order's amount limit at a stop of the route of a player's convoy, or
// else cart train (which gets a route first when it has none).
class ServerActionAutoTradeSwitch final : public FieldRequest<ServerActionAutoTradeSwitch> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeSwitch;

    ServerActionAutoTradeSwitch();
    ServerActionAutoTradeSwitch(Database::Convoy* convoy, Database::Trek* trek, std::uint8_t stop, std::uint8_t side);
    ~ServerActionAutoTradeSwitch() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_trek);
        v.field(self.m_stop, self.m_side);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    std::uint8_t m_stop = 0;
    std::uint8_t m_side = 0;
};

// A whole route, in the route files' form, for a player's convoy, or else cart train (which gets
// a route first when it has none).
class ServerActionAutoTradeRoute final : public FieldRequest<ServerActionAutoTradeRoute> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeRoute;

    ServerActionAutoTradeRoute();
    ServerActionAutoTradeRoute(Database::Convoy* convoy, Database::Trek* trek, std::vector<std::uint8_t> body);
    ~ServerActionAutoTradeRoute() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_trek);
        v.template list<std::uint32_t>(self.m_body);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    std::vector<std::uint8_t> m_body;
};

// Whether a good is traded at a stop; a traded good takes the trader's default price factors, or
// kFirstFactor and kSecondFactor without a trader.
class ServerActionAutoTradeMode final : public FieldRequest<ServerActionAutoTradeMode> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeMode;
    static constexpr float kFirstFactor = 0.9f;
    static constexpr float kSecondFactor = 1.1f;

    ServerActionAutoTradeMode();
    ServerActionAutoTradeMode(Database::AutoTradeLogic* route, Database::Trader* trader, std::uint8_t stop,
                              std::uint8_t mode, std::uint8_t good);
    ~ServerActionAutoTradeMode() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_route);
        v.ref(self.m_trader);
        v.field(self.m_stop, self.m_mode, self.m_good);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    Core::RefPtr<Database::Trader> m_trader;
    std::uint8_t m_stop = 0;
    std::uint8_t m_mode = 0;
    std::uint8_t m_good = 0;
};

namespace DbAccess {

// The next number of a route of the trader: his route counter grows by 1 and is the number; 0
// for a trader without player data.
std::uint32_t nextRouteNumber(Database::Trader* trader);

} // namespace DbAccess

} // namespace Server
