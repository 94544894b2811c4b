#pragma once
// A player's carts at a town's cart depot and his cart trains.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// The layout of the cart depot's requests: a cart ordered, the cart being built or a waiting one
// cancelled, and a cart taken apart (of the cart train when one is named, else one waiting in
// the town).
struct PlayerCartRequest {
    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    Core::RefPtr<Database::Trek> train{}; // only taking a cart apart names one

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
        v.id(self.train);
    }
};

using PlayerBuildCartRequest = NumberedRequest<Cl2SvActionType::PlayerBuildCart, PlayerCartRequest>;
// The cart being built cancelled.
using PlayerCancelCurrentCartRequest = NumberedRequest<Cl2SvActionType::PlayerCancelBuildCart, PlayerCartRequest>;
// A cart still waiting in the order cancelled.
using PlayerCancelQueuedCartRequest =
    NumberedRequest<Cl2SvActionType::PlayerCancelBuildCartOther, PlayerCartRequest>;
using PlayerDisassembleCartRequest = NumberedRequest<Cl2SvActionType::PlayerDisassembleCart, PlayerCartRequest>;

// One of the player's carts waiting in the town becomes a cart train there, named when the name
// holds a character.
struct TrekCreateRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::Cl2SvTrekCreate;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    Core::WideString name{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
        archiveText(v, self.name);
    }
};

// The cart train takes carts waiting in its town, or below 0 leaves carts there.
struct TrekChangeCartsRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::Cl2SvTrekChangeCarts;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Trek> train{};
    std::int32_t change = 0; // carts

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.train);
        v.field(self.change);
    }
};

// The cart train hires guards in its town, or below 0 dismisses them there.
struct TrekChangeGuardsRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::Cl2SvTrekChangeGuards;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Trek> train{};
    std::int32_t change = 0; // guards

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.train);
        v.field(self.change);
    }
};

// The cart train sets out for a town, or on its way takes it as its new target.
struct TrekSendRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::Cl2SvTrekSend;

    Core::RefPtr<Database::Trek> train{};
    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.train);
        v.id(self.trader);
        v.id(self.town);
    }
};

// The cart train takes a new name.
struct TrekRenameRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::Cl2SvTrekRename;

    Core::RefPtr<Database::Trek> train{};
    Core::WideString name{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.train);
        archiveText(v, self.name);
    }
};

} // namespace Shared
