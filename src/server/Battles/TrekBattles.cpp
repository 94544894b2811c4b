#include "server/Battles/TrekBattles.h"

#include "core/MT19937.h"
#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/GoodsContainer.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"

#include <algorithm>
#include <cstdint>

namespace Server::DbAccess {

namespace {

// The guards keep 90 to 97 in a hundred of their number, plus up to three quarters of one.
constexpr float kGuardsKept = 0.9f;
constexpr float kGuardsKeptSpread = 0.07f;
constexpr float kGuardRemainder = 0.75f;

// Up to this many guards per cart the robbers' chance falls with every guard per cart; from it
// on they need a roll below kStrongGuardThreshold.
constexpr std::uint32_t kStrongGuardsPerCart = 4;
constexpr float kThresholdPerGuard = 0.15f;
constexpr float kStrongGuardThreshold = 0.4f;
// The share of the cargo's value the robbers are after: a tenth, and a hundredth more per guard
// (per cart, while the guards are few).
constexpr float kBaseShare = 0.1f;
constexpr float kSharePerGuard = 0.01f;

// A good's value per unit for the robbers; a value below 0 counts as none.
std::int64_t unitValue(const Shared::DataMgr& rules, std::uint32_t good)
{
    return std::max<std::int64_t>(rules.goodsPrices.standardPrice(good), 0);
}

} // namespace

void removeTrekBattle(Database::TrekBattle& battle, ServerData& server)
{
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionTrekBattleDestroy>(server, &battle));
}

void shakeTrekGuards(RuleContext& context, Database::Trek& trek)
{
    Core::MT19937& random = context.random();
    const float spread = random.nextFloat();
    const float remainder = random.nextFloat();
    const float kept = remainder * kGuardRemainder +
                       (kGuardsKept + kGuardsKeptSpread * spread) * static_cast<float>(trek.guardCount());
    // At most 0.97 of a 16-bit value plus 0.75: the whole part fits.
    trek.setGuardCount(static_cast<std::uint16_t>(kept));
}

void plunderTrek(Database::Trek& trek, RuleContext& context, float attack)
{
    const std::uint32_t carts = trek.cartCount();
    Database::GoodsContainer* cargo = trek.cargo();
    if (carts == 0 || cargo == nullptr) {
        return;
    }
    const std::uint32_t guards = trek.guardCount();
    float strength = static_cast<float>(guards);
    float threshold = kStrongGuardThreshold;
    if (kStrongGuardsPerCart * carts > guards) {
        strength = static_cast<float>(guards) / static_cast<float>(carts);
        threshold = 1.0f - kThresholdPerGuard * strength;
    }
    if (!(attack < threshold)) {
        return;
    }

    const Shared::DataMgr& rules = context.rules();
    using Database::GoodsContainer;
    std::int64_t value = 0; // of the goods not yet gone through
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        value += unitValue(rules, good) * std::int64_t{cargo->amount(good)};
    }
    const std::int64_t cap = trek.owner() != nullptr ? Shared::DbAccess::playerRank(rules, trek.owner()) : 0;
    const float wanted = (kSharePerGuard * strength + kBaseShare) * static_cast<float>(value);
    // Compared before the conversion: the cap keeps the whole part within range.
    std::int64_t left = wanted >= static_cast<float>(cap) ? cap : static_cast<std::int64_t>(wanted);
    if (left < 1) {
        return;
    }

    Core::MT19937& random = context.random();
    for (std::uint32_t good = Database::kGoodCount; good-- > 0;) {
        const std::int64_t amount = cargo->amount(good);
        const std::int64_t unit = unitValue(rules, good);
        if (amount == 0 || unit == 0) {
            continue;
        }
        value -= amount * unit;
        std::int64_t taken = random.nextUInt32() % amount;
        std::int64_t worth = taken * unit;
        if (worth > left) {
            cargo->removeGoods(good, static_cast<std::uint32_t>(left / unit + 1));
            return;
        }
        // Enough of this good that the goods still to come can cover the rest.
        if (value + worth < left) {
            taken = std::min(amount, (left - value) / unit + 1);
            worth = taken * unit;
        }
        if (taken > 0) {
            left -= worth;
            cargo->removeGoods(good, static_cast<std::uint32_t>(taken));
        }
        if (left <= 0) {
            return;
        }
    }
}

} // namespace Server::DbAccess
