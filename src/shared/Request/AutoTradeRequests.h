#pragma once
// The player's automatic trade routes. A route runs on a convoy or on a cart train: the requests
// about a whole route name that carrier (the other stays empty; where both are named the convoy
// comes first), those about one stop's orders name the route record.
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared {

// The carrier of a route, alone: the layout of creating and deleting a route.
struct AutoTradeCarrierLayout {
    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Trek> trek{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.convoy);
        v.id(self.trek);
    }
};

// A route for a carrier that has none, numbered by its owner's route counter.
using AutoTradeCreateRequest = NumberedRequest<Cl2SvActionType::AutoTradeCreate, AutoTradeCarrierLayout>;
// The carrier's route is given up.
using AutoTradeDeleteRequest = NumberedRequest<Cl2SvActionType::AutoTradeDelete, AutoTradeCarrierLayout>;

// The carrier's route takes a new name: its units, a terminating 0 among them or not.
struct AutoTradeNameRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::AutoTradeName;
    // Units of a name before its terminating 0, as a route holds them.
    static constexpr std::size_t kMaxNameLength = 1024;

    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Trek> trek{};
    std::vector<char16_t> name{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.convoy);
        v.id(self.trek);
        v.template list<std::uint32_t>(self.name);
    }
};

// A town joins the end of the carrier's route (made first when it has none).
struct AutoTradeAddTownRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::AutoTradeAddTown;
    static constexpr std::size_t kMaxStops = 18;

    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Trek> trek{};
    Core::RefPtr<Database::Town> town{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.convoy);
        v.id(self.trek);
        v.id(self.town);
    }
};

// A command for the carrier's route: start it, stop it, copy a stop's orders from the stop
// before it, or one of the stop changes the route itself applies (their value says which stops).
struct AutoTradeChangeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::AutoTradeChange;
    static constexpr std::uint8_t kStart = 6;
    static constexpr std::uint8_t kStop = 7;
    static constexpr std::uint8_t kCopyOrders = 8; // the value's low 16 bits: the target stop

    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Trek> trek{};
    std::uint32_t value = 0;
    std::uint8_t command = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.convoy);
        v.id(self.trek);
        v.field(self.value, self.command);
    }
};

// One order of a route's stop. Order kinds 0 and 1 carry a price factor, which also becomes the
// trader's default for the good; kinds 2 and 3 need the trader's office in the stop's town.
struct AutoTradeChangeOrderRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::AutoTradeChangeOrder;

    Core::RefPtr<Database::AutoTradeLogic> route{};
    Core::RefPtr<Database::Trader> trader{}; // none: the order alone, no default changes
    float value = 0.0f;            // the price factor
    std::uint32_t secondValue = 0; // the amount (taken as signed); for a move the place, in the low byte
    std::uint8_t stop = 0;
    std::uint8_t kind = 0;
    std::uint8_t good = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.route);
        v.id(self.trader);
        v.field(self.value, self.secondValue, self.stop, self.kind, self.good);
    }
};

// Lifts one side of every order's amount limit at a stop of the carrier's route (made first when
// it has none): side 0 the second amounts, side 1 the first.
struct AutoTradeSwitchRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::AutoTradeSwitch;

    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Trek> trek{};
    std::uint8_t stop = 0;
    std::uint8_t side = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.convoy);
        v.id(self.trek);
        v.field(self.stop, self.side);
    }
};

// A whole route for the carrier (made first when it has none): the route in the route files' form.
struct AutoTradeRouteRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::AutoTradeRoute;

    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Trek> trek{};
    std::vector<std::uint8_t> body{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.convoy);
        v.id(self.trek);
        v.template list<std::uint32_t>(self.body);
    }
};

// Whether and how a good is traded at a stop; a traded good takes the trader's default price
// factors.
struct AutoTradeModeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::AutoTradeMode;

    Core::RefPtr<Database::AutoTradeLogic> route{};
    Core::RefPtr<Database::Trader> trader{}; // none: the standard factors
    std::uint8_t stop = 0;
    std::uint8_t mode = 0;
    std::uint8_t good = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.route);
        v.id(self.trader);
        v.field(self.stop, self.mode, self.good);
    }
};

} // namespace Shared
