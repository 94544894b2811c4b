#include "server/Battles/TrekAttacks.h"

#include "core/MT19937.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Sovereign.h"
#include "database/Trade/GoodsContainer.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/World/EventSendActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleCreate.h"

namespace Server::DbAccess {

namespace {

// With a sovereign in full mood, one journey in twenty meets robbers.
constexpr float kAttackChance = 0.05f;
// The attack comes after 10 to 40 in a hundred of the journey.
constexpr float kEarliestPart = 0.1f;
constexpr float kPartSpread = 0.3f;
// Steps before the attack at the least.
constexpr std::uint32_t kLeastDelay = 2;
// The latest an attack is planned ahead: beyond it a step count would no longer be exact in a
// float (a crawling trek on a long route).
constexpr std::uint32_t kLongestDelay = 1u << 24;

const Database::Sovereign* sovereignOf(const Database::World& world, std::uint8_t region)
{
    for (const auto& sovereign : world.sovereigns()) {
        if (sovereign && sovereign->region() == region) {
            return sovereign.get();
        }
    }
    return nullptr;
}

bool travelling(const Database::Trek& trek)
{
    return trek.mover().routeIndex() != Database::Mover::kStopped;
}

// Steps from the trek's set-out to the attack.
std::uint32_t attackDelay(RuleContext& context, const Database::Trek& trek, float length)
{
    const float perStep = trek.mover().speed() * context.rules().seaMapSpeedFactor();
    if (!(perStep > 0.0f)) {
        return kLeastDelay;
    }
    const float part = context.random().nextFloat() * kPartSpread + kEarliestPart;
    const float steps = part * length / perStep;
    // Compared before the conversion, so that a huge or undefined figure cannot reach it.
    if (!(steps < static_cast<float>(kLongestDelay - kLeastDelay))) {
        return kLongestDelay;
    }
    return kLeastDelay + static_cast<std::uint32_t>(steps);
}

} // namespace

void planTrekAttack(ServerData& server, Database::Trek& trek, std::uint8_t region)
{
    Database::World* world = server.simulation().world();
    const Database::Route* route = trek.mover().route();
    if (world == nullptr || route == nullptr || !travelling(trek) || trek.cargo() == nullptr ||
        trek.cargo()->total() == 0) {
        return;
    }
    const Database::Sovereign* sovereign = sovereignOf(*world, region);
    if (sovereign == nullptr) {
        return;
    }
    if (!(server.random().nextFloat() < sovereign->ratio() * kAttackChance)) {
        return;
    }
    const std::uint32_t delay = attackDelay(server.context(), trek, route->getLength());
    queueAction(server, new ServerActionEventWorldTrekAttackCreate(server, world, &trek,
                                                                   stepsFromNow(server.context(), delay), region));
}

void runTrekAttack(ServerData& server, Database::World& world, Database::EventWorldTrekAttack& attack)
{
    Database::Trek* trek = attack.trek.get();
    if (trek != nullptr && travelling(*trek)) {
        const float roll = server.random().nextFloat();
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionTrekBattleCreate>(server, &world, trek, roll,
                                                                                      attack.value));
    }
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventWorldDestroy>(server, &world, &attack));
    attack.setDueTime(0);
}

} // namespace Server::DbAccess
