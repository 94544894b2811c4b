/*
 * Creates captains for towns and raises the skills of those who sail for a human player. Creation
 * rolls or takes the skills, picks a name and hands the caller a new action that carries both.
 * Training goes through one learning factor, which shrinks as the captain's levels add up.
 * Progress between lessons is kept on the captain: one byte counts navigation calls, the other
 * holds repair progress, and a record remembers the last town that taught trading. Both bytes are
 * written by one setter, so each routine has to pass the other's byte through unchanged.
 */
#include "server/Fleet/CaptainRules.h"

#include "core/MT19937.h"
#include "database/ByteTriple.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/World/WorldCreation.h"
#include "shared/Data/Files/DataMgr.h"

namespace Server::DbAccess {

namespace {

// Repair progress for one lesson. The remainder is stored in a byte, so a value above 256 would
// lose progress. Navigation does not use this constant; it counts by the wrap of its byte.
constexpr std::uint32_t kStepsPerLesson = 256;
// Lesson sizes are in skill levels before the learning factor: at factor 1, five fighting lessons
// of 0.2 make one level.
constexpr float kFightingLesson = 0.2f;
constexpr float kNavigationLesson = 0.01f;
constexpr float kTradingLesson = 0.01f;
constexpr float kRepairLesson = 0.5f;
// From this trade level on a stop takes a single step.
constexpr std::uint32_t kQuickestTradeLevel = 10;

constexpr std::uint32_t index(CaptainSkill skill) { return static_cast<std::uint32_t>(skill); }

// Only a player's captains learn.
bool learns(const Database::Captain& captain)
{
    // A true result also proves that the captain has a convoy, which the trading lesson relies on.
    const Database::Convoy* convoy = captain.convoy();
    const Database::Trader* owner = convoy != nullptr ? convoy->owner() : nullptr;
    return owner != nullptr && owner->kind == Database::Trader::kHumanPlayer;
}

// One lesson of the given size, scaled by the learning factor at this moment; the setter keeps the
// skill within 0..5 and marks the record when the whole level changes.
void teach(Database::Captain& captain, CaptainSkill skill, float lesson)
{
    const float value = captain.getSkill(index(skill)) + captainLearningFactor(captain) * lesson;
    captain.setSkill(index(skill), value);
}

// The least used names of the town's region, counted in the world's name use; without a world
// (or for a region without names) only the region is named.
Database::ByteTriple pickCaptainName(RuleContext& context, const Database::Town& town)
{
    Database::NameBytes name;
    name.region = static_cast<std::uint8_t>(town.region & 7u);
    if (Database::World* world = town.getWorld()) {
        pickPersonName(world->nameUsage(), context.random(), name, town.region);
    }
    return Database::ByteTriple{{name.firstName, name.familyName, name.region}};
}

} // namespace

void rollCaptainSkills(Core::MT19937& random, Shared::DbActionCreateCaptain::Skills& skills)
{
    skills.fill(0);
    // The low bit gives 2 or 3 points. Each lands on one of four skills independently, so a single
    // skill can take all of them.
    const std::uint32_t points = 2 + (random.nextUInt32() & 1u);
    for (std::uint32_t i = 0; i < points; ++i) {
        ++skills[random.nextUInt32() & 3u];
    }
}

ServerActionDbUpdate<Shared::DbActionCreateCaptain>* createCaptain(ServerData& server, Database::Town& town,
                                                                   const Shared::DbActionCreateCaptain::Skills& skills)
{
    // The name is settled here, when the action is built, not when it is applied.
    const Database::ByteTriple name = pickCaptainName(server.context(), town);
    return new ServerActionDbUpdate<Shared::DbActionCreateCaptain>(server, &town, name, skills);
}

ServerActionDbUpdate<Shared::DbActionCreateCaptain>* createCaptainWithRandomSkills(ServerData& server,
                                                                                   Database::Town& town)
{
    Shared::DbActionCreateCaptain::Skills skills{};
    rollCaptainSkills(server.random(), skills);
    return createCaptain(server, town, skills);
}

float captainLearningFactor(const Database::Captain& captain)
{
    std::int32_t levels = 0;
    for (std::uint32_t skill = 0; skill < Database::Captain::kSkillCount; ++skill) {
        levels += Database::Captain::levelOf(captain.getSkill(skill));
    }
    // The square makes learning slow down faster as levels add up: a sum of 0 gives 1.0, 10 gives
    // 0.8 and 20 gives 0.2. A sum of 23 or more would turn lessons negative.
    return static_cast<float>(500 - levels * levels) / 500.0f;
}

void trainCaptainFighting(Database::Captain& captain)
{
    if (learns(captain)) {
        teach(captain, CaptainSkill::SeaBattle, kFightingLesson);
    }
}

bool trainCaptainNavigation(Database::Captain& captain)
{
    if (!learns(captain)) {
        return false;
    }
    // The byte wraps from 255 to 0, so every 256th call gives the lesson and the others only
    // count.
    const auto steps = static_cast<std::uint8_t>(captain.byteV() + 1);
    captain.setBytes(steps, captain.byteW());
    if (steps != 0) {
        return false;
    }
    const float old = captain.getSkill(index(CaptainSkill::Navigation));
    const float value = old + captainLearningFactor(captain) * kNavigationLesson;
    // True when this lesson reaches the next whole level: 2.995 plus 0.008 is 3.003, which passes
    // 3. At skill 5 the mark would be 6, so a full skill never reports a rise.
    const bool risen = value >= static_cast<float>(Database::Captain::levelOf(old) + 1);
    captain.setSkill(index(CaptainSkill::Navigation), value);
    return risen;
}

void trainCaptainTrading(Database::Captain& captain)
{
    if (!learns(captain)) {
        return;
    }
    Database::Town* town = captain.convoy()->getTown();
    // Staying in or returning to the town of the last lesson teaches nothing; another town has to
    // come between.
    if (town == nullptr || captain.recordU() == town) {
        return;
    }
    teach(captain, CaptainSkill::Trade, kTradingLesson);
    captain.setRecordU(town);
}

void trainCaptainRepair(Database::Captain& captain, std::uint32_t progress)
{
    if (!learns(captain)) {
        return;
    }
    // Summed in 64 bits so that a large progress cannot wrap. With 200 stored and 400 added, 600
    // gives two lessons and leaves 88.
    const std::uint64_t total = std::uint64_t{captain.byteW()} + progress;
    captain.setBytes(captain.byteV(), static_cast<std::uint8_t>(total % kStepsPerLesson));
    for (std::uint64_t lesson = total / kStepsPerLesson; lesson > 0; --lesson) {
        // A master repairer learns no more: the rest of the lessons would change nothing.
        if (captain.getSkill(index(CaptainSkill::Repair)) >= Database::Captain::kMaxSkill) {
            break;
        }
        teach(captain, CaptainSkill::Repair, kRepairLesson);
    }
}

std::uint32_t captainStopDelay(const Shared::DataMgr& rules, const Database::Captain* captain)
{
    const std::uint32_t delay = rules.tradeSystem.saleTime;
    if (captain == nullptr) {
        return delay;
    }
    const std::uint32_t level = Database::Captain::levelOf(captain->getSkill(index(CaptainSkill::Trade)));
    if (level >= kQuickestTradeLevel) {
        return 1;
    }
    // Each trade level takes a tenth off the delay, and adding 9 rounds up: level 3 with a delay
    // of 25 gives 184 / 10 = 18. The check above also keeps the unsigned subtraction from
    // wrapping.
    return ((kQuickestTradeLevel - level) * delay + 9) / 10;
}

} // namespace Server::DbAccess
