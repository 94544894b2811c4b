/*
 * Runs the developers' test command as one switch over the request's sub-command number, entered
 * only after a check on the build and the sender. Each case tests the records, value and byte it
 * is about to use, and leaves the world as it was when a test fails. Some cases write straight
 * into the database records, while others queue an action that carries the change. The helpers
 * ahead of the switch keep shared details in one place: looking up a town by site index, clamping
 * its counter, packing storm paths and building a convoy name.
 */
#include "server/Players/CheatRequests.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Port.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleCreate.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Missions/MissionManager.h"
#include "server/Pirates/PirateRules.h"
#include "server/Players/CheatCommands.h"
#include "server/Politics/ReputationRules.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/Highways.h"
#include "server/Towns/TownCreateActions.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "server/World/EventRules.h"
#include "server/World/EventSendActions.h"
#include "server/World/FlotsamActions.h"
#include "server/World/WorldWeather.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/Game/DbActionGameStormCreate.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/DbAction/World/DbActionWorldChronicleCheck.h"
#include "shared/Map/NavMap.h"
#include "shared/RandomBelow.h"
#include "shared/Roads/RoadPlan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace Server {

namespace {

using Database::SeaMapCell;
namespace BuildingType = Database::BuildingType;

// With 2 as the floor the smallest payment is 1 (2 / 2); smaller requirements pay nothing.
constexpr std::int32_t kRankBonusMinimum = 2;
constexpr std::int64_t kMoneyGift = 100000;
constexpr std::uint32_t kWeatherSteps = 1792;
// Values above this ask for weather chosen by the town's zone; 10 itself is still passed on as a
// weather type.
constexpr std::int32_t kClimateWeather = 10;
constexpr std::int32_t kFullSkill = 5;
constexpr std::uint32_t kMaxSailors = 100000;
constexpr std::int32_t kMaxNewShips = 100;
// The remainder gives 0 to 999 ships, and a draw of 0 makes no convoy.
constexpr std::uint32_t kRandomShipsModulo = 1000;
constexpr std::uint8_t kRandomShipTypes = 3;
constexpr std::uint8_t kNamedConvoyShipType = 2;
constexpr std::int32_t kPointsForAll = 10000;
constexpr std::uint16_t kEastOffset = 10;
// Where sub-command 12 puts its ships when the request names no convoy on the sea map.
constexpr SeaMapCell kLoneConvoyCell{127, 54};
// Ninety degrees in radians.
constexpr float kQuarterTurn = 1.5707964f;
// Used as an exclusive bound: states 0 to 5 are accepted.
constexpr std::uint32_t kLastBattlePhase = 6;
// Used as an inclusive bound: kinds 0 to 4 are accepted.
constexpr std::int32_t kLastFlotsamKind = 4;
constexpr std::int32_t kFlotsamX = 380;
constexpr std::int32_t kFlotsamSpacing = 10;
constexpr std::uint16_t kFlotsamY = 295;
constexpr std::uint32_t kFlotsamSteps = 2560;
// The town building the developer command puts up in a town, and the building types there are.
constexpr std::uint8_t kTownBuildingType = BuildingType::kDefenseFortifiedTower;
constexpr std::int32_t kBuildingTypes = BuildingType::kCount;
constexpr std::uint32_t kOfficeReviewDelay = 3;
// The town flag and counter the developer command raises.
constexpr std::uint32_t kTownFlag = 0x10;
constexpr std::uint8_t kTownSitesToFound = 32;
// Serves twice: as the answer of the site picker when no site is left, and as the exclusive upper
// bound for an index in townAtIndex.
constexpr std::uint8_t kNoTownSite = 255;

// The town of the world at the index; null for none or an index beyond the sites.
Database::Town* townAtIndex(const Database::World* world, std::int32_t index)
{
    // The range is tested before the index is narrowed to eight bits. Without it 256 would wrap to
    // 0 and name a different town.
    if (world == nullptr || index < 0 || index >= kNoTownSite) {
        return nullptr;
    }
    return Shared::DbAccess::findTownByIndex(*world, static_cast<std::uint8_t>(index)).town;
}

// Sets the flag and moves the counter by a signed amount. The flag is set whatever the amount,
// even zero or a negative one.
void raiseTownCounter(Database::Town& town, std::int32_t amount)
{
    town.addFlags(kTownFlag);
    // The sum is formed in 64 bits, so a huge amount cannot overflow before the clamp. A counter
    // of 250 raised by 10 stops at 255, and 5 lowered by 9 stops at 0.
    town.setMarkerCount(static_cast<std::uint8_t>(std::clamp<std::int64_t>(std::int64_t{town.markerCount()} + amount, 0,
                                                                           std::numeric_limits<std::uint8_t>::max())));
}

// The storm paths, as map cells.
constexpr std::array<SeaMapCell, 5> kStormPathA = {{{343, 275}, {268, 340}, {226, 362}, {145, 345}, {45, 345}}};
constexpr std::array<SeaMapCell, 4> kStormPathB = {{{345, 343}, {260, 174}, {184, 134}, {131, 72}}};
constexpr std::array<SeaMapCell, 2> kStormPathC = {{{221, 176}, {47, 382}}};

// The rank table's entry, or none.
const Shared::RankRequirement* rankEntry(const ServerData& server, std::size_t k)
{
    // The result points into the rule table itself, so callers must not free it. An index past the
    // last row gives null, which callers use to recognise that there is no higher rank.
    const auto& rows = server.rules().rankRequirements.rows;
    return k < rows.size() ? &rows[k] : nullptr;
}

// Pays the trader half of what the rank entry requires: a requirement of 5000 adds 2500.
void addHalfRequirement(Database::Trader& trader, const Shared::RankRequirement& entry)
{
    if (entry.requirement >= kRankBonusMinimum) {
        Cheat::addMoney(trader, entry.requirement / 2);
    }
}

// The cell is taken by value because snapToWater changes its argument in place; the caller's own
// cell stays as it was.
SeaMapCell snappedToWater(RuleContext& context, SeaMapCell cell)
{
    context.navMap().snapToWater(cell);
    return cell;
}

// Builds one storm action with a freshly drawn size and the path's points in their given order,
// then queues it.
void queueStorm(ServerData& server, std::span<const SeaMapCell> path)
{
    const DbAccess::StormSize size = DbAccess::drawStormSize(server.context());
    auto action = Core::makeRef<ServerActionDbUpdate<Shared::DbActionGameStormCreate>>(
        server, server.simulation().world(), size.speed, size.radius);
    for (const SeaMapCell cell : path) {
        // A point travels as one 32-bit number with x in the low half and y in the high half:
        // {343, 275} becomes 0x01130157. Both are widened first, so the shift works on an unsigned
        // 32-bit value.
        action->addPathPoint(std::uint32_t{cell.x} | (std::uint32_t{cell.y} << 16));
    }
    // release gives up the local reference without dropping it, so the action outlives this
    // function and belongs to the queue.
    queueAction(server, action.release());
}

// Writes the id as eight hexadecimal digits: 0x1A gives "cheater0x0000001A". That is 17 characters
// and a terminator, which fits the 24-byte buffer for every 32-bit id.
Core::WideString cheaterName(std::uint32_t id)
{
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "cheater0x%08X", id);
    std::u16string wide;
    // Copying character by character is a correct widening here because the text is plain ASCII.
    for (const char* c = text.data(); *c != '\0'; ++c) {
        wide.push_back(static_cast<char16_t>(*c));
    }
    return Core::WideString(wide);
}

} // namespace

// The answer is fixed at compile time, but callers test it at run time. The command's code
// therefore still compiles in builds where it is switched off.
bool developerCommandsBuilt()
{
#ifdef MERCHANT_DEVELOPER_COMMANDS
    return true;
#else
    return false;
#endif
}

// Applies one sub-command. The payload's value and byte have no fixed meaning: depending on the
// case they are an amount, an index, a network id or a choice.
void ServerActionCheat::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    // This has to stay ahead of everything else, since the cases below do not ask again who sent
    // the request.
    if (!developerCommandsBuilt() || !sender().isHost()) {
        return;
    }
    ServerData& server = s;
    Database::World* world = server.simulation().world();
    // The payload's references may be empty, so any of these pointers can be null and each case
    // has to test those it dereferences.
    Database::Trader* trader = m_payload.trader.get();
    Database::Convoy* convoy = m_payload.convoy.get();
    Database::Town* town = m_payload.town.get();
    Database::SeaBattle* battle = m_payload.battle.get();
    const std::int32_t v = m_payload.value;
    const std::uint8_t x = m_payload.byte;
    // True just for a trader with player data. The null test comes first, so a request without a
    // trader is handled too.
    const bool player = trader != nullptr && trader->playerData;

    // Numbers without a case, 55 among them, reach the default and change nothing.
    switch (m_payload.command) {
    case 0:
        if (player) {
            // Looks one row past the trader's present rank. At the top of the table there is no
            // such row and neither money nor rank changes.
            if (const Shared::RankRequirement* entry = rankEntry(server, std::size_t{trader->rank()} + 1)) {
                addHalfRequirement(*trader, *entry);
                DbAccess::updateTraderRank(entry, server, *trader);
            }
        }
        break;
    case 1:
        if (player && world != nullptr) {
            // Without a town in the request the change goes to every town of the world, otherwise
            // to the named one alone.
            for (const auto& each : world->towns()) {
                if (each && (town == nullptr || each.get() == town)) {
                    trader->changeReputation(each.get(), v);
                }
            }
            // Runs once after the loop, when all the town values have their new amounts.
            DbAccess::updateOverallReputation(*trader, server);
        }
        break;
    case 2:
        if (player) {
            Cheat::addMoney(*trader, kMoneyGift);
            // No rank row is handed over here, unlike sub-command 0, which names the row it wants.
            DbAccess::updateTraderRank(nullptr, server, *trader);
        }
        break;
    case 3:
    case 4:
        // Both convoys must be on the sea map, and the opponent is whichever convoy the named one
        // follows. Sub-commands 3 and 4 differ only in which of the two is passed first to
        // startSeaBattle.
        if (convoy != nullptr && Shared::isOnSeaMap(*convoy) && convoy->followTarget() != nullptr &&
            Shared::isOnSeaMap(*convoy->followTarget())) {
            Database::Convoy* followed = convoy->followTarget();
            // The followed convoy is the one prepared in both cases, whichever side it then takes.
            Cheat::prepareForBattle(server, *followed, v);
            if (m_payload.command == 3) {
                DbAccess::startSeaBattle(server, convoy, followed);
            } else {
                DbAccess::startSeaBattle(server, followed, convoy);
            }
        }
        break;
    case 5:
        if (battle != nullptr) {
            Cheat::sinkFirst(*battle, v, true);
        }
        break;
    case 6:
        if (battle != nullptr && battle->outcome() == Database::SeaBattle::kRealTimeRunning) {
            for (const auto& ship : battle->ships()) {
                // The value is the ship's network id here, not a position in the list. The loop
                // stops at the first match.
                if (ship && server.translation().idOf(*ship) == static_cast<std::uint32_t>(v)) {
                    Cheat::sinkShip(*ship);
                    break;
                }
            }
        }
        break;
    case 7:
        if (battle != nullptr && battle->outcome() == Database::SeaBattle::kRealTimeRunning) {
            Cheat::sinkFirst(*battle, v, false);
        }
        break;
    case 8:
        // The sign is tested before the cast, and the battle must still be running in real time.
        if (battle != nullptr && battle->outcome() == Database::SeaBattle::kRealTimeRunning && v >= 0 &&
            static_cast<std::uint32_t>(v) < kLastBattlePhase) {
            battle->setState(static_cast<std::uint32_t>(v));
        }
        break;
    case 9:
        if (convoy != nullptr) {
            Cheat::prepareForBattle(server, *convoy, v);
        }
        break;
    case 10:
        if (convoy != nullptr && convoy->cargo() != nullptr) {
            // A value below 1 empties the hold, setting each good to zero; a larger one is passed
            // on as the figure for a random cargo.
            if (v < 1) {
                for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                    convoy->cargo()->setGoods(good, 0, 0.0f);
                }
            } else {
                Cheat::fillRandomCargo(server.context(), *convoy, v);
            }
        }
        break;
    case 11:
        if (convoy != nullptr && convoy->cargo() != nullptr && Database::GoodsContainer::isGood(x) && v > 0) {
            Database::GoodsContainer& cargo = *convoy->cargo();
            // Limits the gift to the room left: 500 asked for with 120 free loads 120. The test
            // for a positive value above matters, because a negative one would turn into a huge
            // unsigned amount.
            const std::uint32_t amount = std::min(static_cast<std::uint32_t>(v), Cheat::freeSpace(cargo));
            if (amount > 0) {
                cargo.addGoods(x, amount);
            }
        }
        break;
    case 12:
        if (v >= 1 && v <= kMaxNewShips) {
            // One entry per ship, all of type 0, so the value is simply the number of ships.
            const std::vector<std::uint8_t> types(static_cast<std::size_t>(v), 0);
            // Beside a convoy at sea the new ships go to the world's first trader, not to the one
            // in the request. If that trader is missing or has no home town nothing is made; the
            // other branch is not tried.
            if (convoy != nullptr && Shared::isOnSeaMap(*convoy) && world != nullptr && !world->traders().empty()) {
                Database::Trader* owner = world->traders().front().get();
                SeaMapCell cell = convoy->mover().cell();
                cell.x = static_cast<std::uint16_t>(cell.x + kEastOffset);
                if (owner != nullptr && owner->homeTown) {
                    // The cell ten columns east may lie on land, so it is moved to water before
                    // the convoy is placed.
                    Cheat::createConvoy(server, *owner, *owner->homeTown, types, nullptr,
                                        snappedToWater(server.context(), cell));
                }
            } else if (trader != nullptr && trader->homeTown) {
                Cheat::createConvoy(server, *trader, *trader->homeTown, types, nullptr, kLoneConvoyCell);
            }
        }
        break;
    case 13:
        if (trader != nullptr && trader->homeTown) {
            std::vector<std::uint8_t> types;
            // One ship of each type, highest index first. Counting from size down to 1 and using
            // type - 1 keeps the unsigned counter from wrapping below zero.
            for (std::size_t type = server.rules().shipTypes.size(); type > 0; --type) {
                types.push_back(static_cast<std::uint8_t>(type - 1));
            }
            Database::Town& home = *trader->homeTown;
            // No convoy may come back, so the cargo is filled only for one that was really made.
            if (Database::Convoy* made = Cheat::createConvoy(server, *trader, home, types, &home, home.mapNode.cell())) {
                Cheat::fillEveryGood(*made);
            }
        }
        break;
    case 14:
        if (trader != nullptr && trader->homeTown) {
            // The first draw fixes the number of ships; each ship then takes a further draw for
            // its type, 0 to 2.
            const std::uint32_t n = server.random().nextUInt32() % kRandomShipsModulo;
            if (n > 0) {
                std::vector<std::uint8_t> types;
                for (std::uint32_t i = 0; i < n; ++i) {
                    types.push_back(static_cast<std::uint8_t>(server.random().nextUInt32() % kRandomShipTypes));
                }
                Database::Town& home = *trader->homeTown;
                if (Database::Convoy* made =
                        Cheat::createConvoy(server, *trader, home, types, &home, home.mapNode.cell())) {
                    Cheat::fillEveryGood(*made);
                }
            }
        }
        break;
    case 15:
        if (convoy != nullptr) {
            for (const auto& ship : convoy->ships()) {
                if (!ship) {
                    continue;
                }
                const std::uint64_t maximum = ship->maximumHitPoints();
                // Takes five percent of the maximum, worked out in 64 bits so the product cannot
                // overflow. With a maximum of 2000 the loss is 100: 1500 points become 1400, while
                // a ship with 60 is set to half a percent, 10.
                const std::uint64_t loss = maximum * 5 / 100;
                const std::uint64_t hit = ship->hitPoints();
                ship->setHitPoints(static_cast<std::uint32_t>(hit < loss ? maximum * 5 / 1000 : hit - loss));
            }
            // Called after the loop so that it sees the new hit points of all the ships.
            convoy->updateCondition();
        }
        break;
    case 16:
        if (convoy != nullptr) {
            for (const auto& ship : convoy->ships()) {
                if (ship) {
                    ship->setHitPoints(ship->maximumHitPoints());
                }
            }
            convoy->updateCondition();
        }
        break;
    case 17:
        if (player) {
            // The town comes from the value as a site index; the town named in the request is not
            // used. Sub-commands 19 and 20 do the same.
            if (Database::Town* site = townAtIndex(world, v)) {
                Cheat::toggleMayor(server, *trader, *site);
            }
        }
        break;
    case 18:
        if (player && v != 0) {
            Cheat::addMoney(*trader, v);
        }
        break;
    case 19:
    case 20:
        if (player) {
            Database::Town* site = townAtIndex(world, v);
            // A town already in a town battle is left alone by both sub-commands.
            if (site != nullptr && !site->townBattle) {
                if (m_payload.command == 19) {
                    Cheat::besiegeTown(server, *site);
                } else if (Shared::RoadPlan plan;
                           DbAccess::findBuildingSite(server.rules(), kTownBuildingType, nullptr, site, plan)) {
                    DbAccess::createTownBuilding(server, *site, plan, kTownBuildingType, false);
                }
            }
        }
        break;
    case 21:
        if (town != nullptr && town->market() != nullptr && v >= 1) {
            Cheat::addStock(*town->market(), 0, v);
            Cheat::addStock(*town->market(), 1, v);
        }
        break;
    case 22:
        // The value is a building type; it is checked against the number of types before it is
        // narrowed to eight bits.
        if (town != nullptr && v >= 0 && v < kBuildingTypes) {
            Cheat::buildForTownMerchant(server, *town, static_cast<std::uint8_t>(v));
        }
        break;
    case 23:
        if (town != nullptr) {
            // Each value is a switch for one trouble: 0 plague, 1 rats, 2 fire. If the town's flag
            // is set it is cleared, otherwise the trouble is started through its rule function.
            // Other values do nothing.
            if (v == 0) {
                if ((town->status.flagWord & Database::TownStatus::kPlagueFlag) != 0) {
                    town->setStatusFlag2(false);
                } else {
                    DbAccess::startTownPlague(server, *town);
                }
            } else if (v == 1) {
                if ((town->status.flagWord & Database::Town::kStatusRats) != 0) {
                    town->setStatusFlag4(false);
                } else {
                    DbAccess::startTownRats(server, *town);
                }
            } else if (v == 2) {
                if ((town->status.flagWord & Database::Town::kStatusFire) != 0) {
                    town->setOnFire(false);
                } else {
                    DbAccess::startTownFire(server, *town, nullptr);
                }
            }
        }
        break;
    case 24:
        if (town != nullptr) {
            town->map.roads().recomputeTotals();
            DbAccess::updateTownAreas(*town);
        }
        break;
    case 25:
        // Replaces the stock of one good, so a negative value is refused before the cast.
        // Sub-command 26 changes the stock by the value instead and passes its sign on.
        if (town != nullptr && town->market() != nullptr && x < Database::kGoodCount && v >= 0) {
            town->market()->setGoods(x, static_cast<std::uint32_t>(v), 0.0f);
        }
        break;
    case 26:
        if (town != nullptr && town->market() != nullptr && x < Database::kGoodCount) {
            Cheat::addStock(*town->market(), x, v);
        }
        break;
    case 27:
        if (town != nullptr) {
            for (const auto& building : town->buildings) {
                // As with ships in sub-command 6, the value is a network id and the first match
                // ends the search.
                if (building && server.translation().idOf(*building) == static_cast<std::uint32_t>(v)) {
                    DbAccess::sendBuildingDamaged(server, *building);
                    break;
                }
            }
        }
        break;
    case 28:
        if (town != nullptr && world != nullptr) {
            std::int32_t type = v;
            if (type > kClimateWeather) {
                const std::uint8_t climate = town->zone;
                // Zone 1 gives type 2, zone 2 gives 4, zone 3 gives 8 and any other zone gives 3.
                type = climate == 1 ? 2 : climate == 2 ? 4 : climate == 3 ? 8 : 3;
            }
            // The last argument is a point in world time, not a duration, hence the sum with the
            // present time.
            DbAccess::setTownWeather(server.context(), *town, static_cast<std::uint8_t>(type),
                                     world->worldTime() + kWeatherSteps);
        }
        break;
    case 29:
        if (trader != nullptr) {
            // The town is optional here and is passed on even when null.
            server.missions().createMission(*trader, town, static_cast<std::uint32_t>(v));
        }
        break;
    case 30:
        if (trader != nullptr) {
            Cheat::startNamedMission(server, *trader, town, static_cast<std::uint32_t>(v), x);
        }
        break;
    case 31:
        // Any value other than 0 and 1, negative ones included, takes the third path.
        if (v == 0) {
            queueStorm(server, kStormPathA);
        } else if (v == 1) {
            queueStorm(server, kStormPathB);
        } else {
            queueStorm(server, kStormPathC);
        }
        break;
    case 32:
        if (world != nullptr) {
            if (Database::EventWorldBunteKuh* event = DbAccess::findBunteKuhEvent(*world)) {
                // A request without a convoy clears the event's reference.
                event->pirateConvoy = convoy;
            }
        }
        break;
    case 33:
        if (trader != nullptr && town != nullptr) {
            if (Database::Office* office = trader->findOffice(town)) {
                // The review is scheduled as a logic event instead of being run here, and only if
                // the trader has an office in that town.
                insertEventIn<LogicEvent<Database::Office, kOfficeReview>>(server, kOfficeReviewDelay, office);
            }
        }
        break;
    case 34:
        if (world != nullptr && trader != nullptr) {
            Cheat::writeChronicleTest(server.context(), *world, *trader);
        }
        break;
    case 35:
        // The test for an empty list has to come before front(), which is undefined on an empty
        // container.
        if (convoy != nullptr && Shared::isOnSeaMap(*convoy) && world != nullptr && !world->ports().empty() &&
            world->ports().front()) {
            convoy->setTargetPosition(world->ports().front()->cell());
            queueAction(server, new ServerActionEventExpeditionCreate(server, convoy, world));
        }
        break;
    case 36:
        if (trader != nullptr && town != nullptr) {
            // A convoy of a single ship, placed at the named town rather than at the trader's
            // home.
            const std::array<std::uint8_t, 1> types = {kNamedConvoyShipType};
            if (Database::Convoy* made =
                    Cheat::createConvoy(server, *trader, *town, types, town, town->mapNode.cell())) {
                const auto slot = static_cast<std::uint16_t>(DbAccess::freeNameSlot(*trader));
                // The new convoy takes its network id now (its creation writes the same one), so
                // that the name can carry it.
                queueAction(server, new ServerActionDbUpdate<Shared::DbActionConvoyRename>(
                                        server, made, slot, cheaterName(server.translation().getId(*made))));
            }
        }
        break;
    case 37:
        // The value picks one of four skills, 0 to 3, and only that one is raised to full.
        if (convoy != nullptr && convoy->captain() != nullptr && v >= 0 && v <= 3) {
            convoy->captain()->setSkill(static_cast<std::uint32_t>(v), kFullSkill);
        }
        break;
    case 38:
        if (town != nullptr && world != nullptr) {
            Cheat::setSovereignMood(server, *world, *town, v);
        }
        break;
    case 39:
        // The trader in the request only has to be present; the points go to every trader of the
        // world.
        if (trader != nullptr && world != nullptr) {
            for (const auto& each : world->traders()) {
                if (each) {
                    each->addPoints(kPointsForAll);
                }
            }
        }
        break;
    case 40:
        if (world != nullptr) {
            world->completeSiteResearch(DbAccess::pickUnusedTownIndex(server.context(), *world));
        }
        break;
    case 41:
        if (trader != nullptr && world != nullptr) {
            Cheat::appointElderMan(server, *world, *trader);
        }
        break;
    case 42:
        // The trader is again just a condition and is not handed to the research helper.
        if (trader != nullptr && world != nullptr) {
            Cheat::applyResearchItem(server, *world, v);
        }
        break;
    case 43:
        if (player && world != nullptr) {
            Cheat::familyEvent(server, *trader, v);
        }
        break;
    case 44:
        if (v >= 0 && v <= kLastFlotsamKind && world != nullptr) {
            auto action = Core::makeRef<ServerActionSv2ClGameFlotsamCreate>(server);
            // Kind and position both follow from the value, so different kinds lie side by side:
            // kind 0 at x 380, kind 3 at 410. The final argument is a world time, the present one
            // plus the fixed number of steps.
            action->setFlotsam(static_cast<std::uint16_t>(kFlotsamX + kFlotsamSpacing * v), kFlotsamY,
                               static_cast<std::uint8_t>(v), world->worldTime() + kFlotsamSteps);
            queueAction(server, action.release());
        }
        break;
    case 45:
        if (world != nullptr) {
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionWorldChronicleCheck>(server, world));
        }
        break;
    case 46:
        if (town != nullptr && town->townBattle) {
            Cheat::advanceTownBattle(*town->townBattle, v);
        }
        break;
    case 47:
        if (battle != nullptr) {
            // Only the two lowest bits count, so every value gives one of four directions: 5 acts
            // as 1, a quarter turn, and -1 as 3.
            battle->setWind(static_cast<float>(v & 3) * kQuarterTurn);
        }
        break;
    case 48:
        if (town != nullptr && town->market() != nullptr && v >= 1) {
            // Added in 64 bits so the sum cannot wrap. The total must stay below 100000: 99990
            // plus 9 is stored, while 99990 plus 10 is refused whole, not trimmed.
            const std::uint64_t sum = std::uint64_t{town->market()->sailors()} + static_cast<std::uint64_t>(v);
            if (sum < kMaxSailors) {
                town->market()->setSailors(static_cast<std::uint32_t>(sum));
            }
        }
        break;
    case 49:
        if (trader != nullptr && world != nullptr) {
            // The picker answers 255 when no site is free, and then no town is queued.
            if (const std::uint8_t site = DbAccess::pickUnusedTownIndex(server.context(), *world);
                site != kNoTownSite) {
                auto* create = new ServerActionTownCreateTown(server);
                create->fill(world, site);
                queueAction(server, create);
            }
        }
        break;
    case 50:
        if (trader != nullptr && world != nullptr) {
            // A negative value lets the rules pick a highway that can be opened, which may yield
            // none. Otherwise the value is an index into the countryways and must lie within the
            // table.
            if (v < 0) {
                if (const auto highway = DbAccess::pickOpenableHighway(server.context(), *world)) {
                    DbAccess::discoverRegion(server, *trader, *highway);
                }
            } else if (static_cast<std::size_t>(v) < server.rules().landRoutes.countryways.size()) {
                DbAccess::discoverRegion(server, *trader, static_cast<std::uint32_t>(v));
            }
        }
        break;
    case 51:
        if (player && town != nullptr) {
            if (v == 1) {
                queueAction(server, new ServerActionSv2ClTrekCreate(server, town, trader, 1));
            } else if (v == 2) {
                Database::PlayerData& data = *trader->playerData;
                const std::uint16_t carts = data.getCartCount(town->index);
                // At the 16-bit maximum the count stays put; adding one more would wrap it to
                // zero.
                if (carts < std::numeric_limits<std::uint16_t>::max()) {
                    data.setCartCount(static_cast<std::uint16_t>(carts + 1), town->index);
                }
            }
        }
        break;
    case 52:
        if (trader != nullptr) {
            DbAccess::startTreasureMission(server, *trader, 0);
        }
        break;
    case 53:
        // A named town is changed alone. Without one, all towns of the trader's own world get the
        // same amount, which may be negative because raiseTownCounter clamps the result.
        if (town != nullptr) {
            raiseTownCounter(*town, v);
        } else if (trader != nullptr && trader->world) {
            for (const auto& each : trader->world->towns()) {
                if (each) {
                    raiseTownCounter(*each, v);
                }
            }
        }
        break;
    case 54:
        if (world != nullptr && trader != nullptr) {
            // Goes through sites 0 to 31 and queues a town for each that has none. Every site is
            // visited once, so no site is queued twice by one request.
            for (std::uint8_t site = 0; site < kTownSitesToFound; ++site) {
                if (Shared::DbAccess::findTownByIndex(*world, site).town == nullptr) {
                    auto* create = new ServerActionTownCreateTown(server);
                    create->fill(world, trader, site);
                    queueAction(server, create);
                }
            }
        }
        break;
    case 56:
        if (trader != nullptr && town != nullptr) {
            Database::Office* office = trader->findOffice(town);
            if (office != nullptr && office->storage) {
                // The same amount goes to each good in the office's storage, which is tested first
                // because an office can be without one.
                for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                    Cheat::addStock(*office->storage, good, v);
                }
            }
        }
        break;
    default:
        break;
    }
}

} // namespace Server
