/*
 * Builds the payload of a trade order: each constructor fills the two party fields of its pair,
 * the good, the amount and the sell flag, and hands the lot to SendRequest, which writes it.
 */
#pragma once
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/TradeRequest.h"

#include <cstdint>

namespace Client {

// Goods moved between two parties (Shared::TradeRequest), one constructor per pair.
class ActionTrade final : public SendRequest<Shared::TradeRequest> {
public:
    ActionTrade(Database::Convoy* convoy, Database::Town* town, std::int32_t good, std::uint32_t amount, bool sell)
        : SendRequest({.town = town, .convoy = convoy, .good = goodOf(good), .amount = amount, .sell = sell})
    {
    }
    ActionTrade(Database::Trek* train, Database::Town* town, std::int32_t good, std::uint32_t amount, bool sell)
        : SendRequest({.town = town, .trek = train, .good = goodOf(good), .amount = amount, .sell = sell})
    {
    }
    ActionTrade(Database::Office* office, Database::Town* town, std::int32_t good, std::uint32_t amount, bool sell)
        : SendRequest({.town = town, .office = office, .good = goodOf(good), .amount = amount, .sell = sell})
    {
    }
    ActionTrade(Database::Convoy* convoy, Database::Office* office, std::int32_t good, std::uint32_t amount, bool sell)
        : SendRequest({.convoy = convoy, .office = office, .good = goodOf(good), .amount = amount, .sell = sell})
    {
    }
    // The parameters name the office first but the initializer starts with trek, because
    // designated initializers must follow the order in which the payload declares its fields.
    ActionTrade(Database::Office* office, Database::Trek* train, std::int32_t good, std::uint32_t amount, bool sell)
        : SendRequest({.trek = train, .office = office, .good = goodOf(good), .amount = amount, .sell = sell})
    {
    }
    // The two convoys go to separate fields, so swapping the arguments changes which one is the
    // second party.
    ActionTrade(Database::Convoy* convoy, Database::Convoy* second, std::int32_t good, std::uint32_t amount, bool sell)
        : SendRequest(
              {.convoy = convoy, .secondConvoy = second, .good = goodOf(good), .amount = amount, .sell = sell})
    {
    }

private:
    // Does no range check: a good of -1 goes out as 4294967295.
    static std::uint32_t goodOf(std::int32_t good) { return static_cast<std::uint32_t>(good); }
};

} // namespace Client
