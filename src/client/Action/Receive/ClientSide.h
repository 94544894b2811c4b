#pragma once
// The client's side of each shared action class T: which class the client makes for T's number
// and what that class acts on besides its records. Every shared class states its side as
// ClientSide<T>, after the client's own class of it, beside the wrapper's steps (ActionDbUpdate.h)
// or, for the classes taken as they are, in ClientActions.h. The primary has no definition: a
// shared class without a side stops the client's table from compiling.
//
//     template <>
//     struct ClientSide<Shared::DbActionShipTrade> : OwnSide<ActionSv2ClShipTrade> {};
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Client {

class ClientData;

// What the client makes for a number.
enum class SideKind : std::uint8_t {
    None,     // nothing: the number is not assigned
    Shared,   // the shared action itself: the change and nothing more
    DbUpdate, // the shared action wrapped: the change, then the client's reaction
    Client,   // a class of the client's own
};

// What a received action acts on besides its records; it executes with the client's sea map only
// where this names it. A class of the client's own states it as its constant kContext.
enum class ReceiveContext : std::uint8_t { None, Client, SeaMap, ClientAndSeaMap };

constexpr bool hasSeaMap(ReceiveContext context)
{
    return context == ReceiveContext::SeaMap || context == ReceiveContext::ClientAndSeaMap;
}

template <class T>
struct ClientSide;

// The shared class as it is, made without the client.
template <class T, ReceiveContext kNeeds = ReceiveContext::None>
struct AsItIsSide {
    static_assert(kNeeds == ReceiveContext::None || kNeeds == ReceiveContext::SeaMap, "a shared class holds no client");

    using Class = T;
    static constexpr SideKind kKind = SideKind::Shared;
    static constexpr ReceiveContext kContext = kNeeds;

    static Shared::Sv2ClAction* make(ClientData*) { return new T(); }
};

// A class of the client's own, made holding the client (not counted).
template <class C>
struct OwnSide {
    using Class = C;
    static constexpr SideKind kKind = SideKind::Client;
    static constexpr ReceiveContext kContext = C::kContext;

    static Shared::Sv2ClAction* make(ClientData* client) { return new C(client); }
};

} // namespace Client
