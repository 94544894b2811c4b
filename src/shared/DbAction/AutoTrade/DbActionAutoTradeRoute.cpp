/*
 * Carries a trade route as route-file bytes and puts it in place of an existing one. Two
 * constructors write the bytes from a route's content, and the third takes them ready made.
 * Applying reads them against the towns of the convoy's or trek's owner, so both writing and
 * reading need an owner. Only after a whole read does the convoy leave its waiting state or the
 * trek lose its active flag.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeRoute.h"

#include "database/SeaMap/RouteReadResult.h"
#include "database/SeaMap/RouteTownList.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"

#include <optional>
#include <utility>

namespace Shared {

namespace {

// Gives townsOf an empty list for an owner without a world.
const Database::RecordArray<Database::Town> kNoTowns;

// The towns of the owner's world, with the owner's offices.
Database::RouteTownList townsOf(const Database::Trader& owner)
{
    return {owner.world ? owner.world->towns() : kNoTowns, owner.offices};
}

std::vector<std::uint8_t> routeFile(const Database::Trader* owner, const Database::AutoTradeRoute& content)
{
    // Without an owner there are no towns to write against, so the body stays empty.
    std::vector<std::uint8_t> bytes;
    if (owner != nullptr) {
        kit::ArrayStreamWriter stream(bytes);
        content.writeFile(stream, townsOf(*owner));
    }
    return bytes;
}

// Reads the body into the route only when it reads whole into a fresh one.
bool readWhole(const std::vector<std::uint8_t>& body, Database::AutoTradeLogic& route, const Database::Trader& owner)
{
    const Database::RouteTownList towns = townsOf(owner);
    // The trial read uses up its reader, so the real read below starts again with a second one
    // over the same bytes.
    kit::MemoryStreamReader trial(body.data(), body.size());
    if (Core::makeRef<Database::AutoTradeLogic>()->readFile(trial, &towns) != Database::RouteReadResult::Ok) {
        return false;
    }
    kit::MemoryStreamReader stream(body.data(), body.size());
    route.readFile(stream, &towns);
    route.reset(true);
    return true;
}

} // namespace

DbActionAutoTradeRoute::DbActionAutoTradeRoute(Database::Convoy* convoy, Database::AutoTradeLogic* route,
                                               const Database::AutoTradeRoute& content)
    : m_convoy(convoy), m_route(route),
      m_body(routeFile(convoy != nullptr ? convoy->owner() : nullptr, content))
{
}

DbActionAutoTradeRoute::DbActionAutoTradeRoute(Database::Trek* trek, Database::AutoTradeLogic* route,
                                               const Database::AutoTradeRoute& content)
    : m_trek(trek), m_route(route),
      m_body(routeFile(trek != nullptr ? trek->owner() : nullptr, content))
{
}

// The convoy wins when both are given: the trek is then stored as null.
DbActionAutoTradeRoute::DbActionAutoTradeRoute(Database::Convoy* convoy, Database::Trek* trek,
                                               Database::AutoTradeLogic* route, std::vector<std::uint8_t> body)
    : m_convoy(convoy), m_trek(convoy != nullptr ? nullptr : trek), m_route(route), m_body(std::move(body))
{
}

void DbActionAutoTradeRoute::apply()
{
    if (!m_route) {
        return;
    }
    // A convoy without an owner does not end the search; the trek is tried next.
    if (m_convoy && m_convoy->owner() != nullptr) {
        if (readWhole(m_body, *m_route, *m_convoy->owner()) && m_convoy->state() == Database::Convoy::kStateAwaitingLogic) {
            m_convoy->setState(0);
        }
    } else if (m_trek && m_trek->owner() != nullptr) {
        // Taken before the read, so the decision rests on the flag as it stood under the old
        // route.
        const bool routeActive = m_trek->hasFlag(Database::Trek::kFlagRouteActive);
        if (readWhole(m_body, *m_route, *m_trek->owner()) && routeActive) {
            m_trek->setFlag(Database::Trek::kFlagRouteActive, false);
        }
    }
}

} // namespace Shared
