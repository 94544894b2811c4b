/*
 * The chained methods resolve a plan's indices to records made earlier, let the static add
 * functions create and link the new record, and remember it under the next index. Towns must
 * therefore precede the traders, offices and convoys that name them, and owners their convoys. The
 * static functions use no builder state, so they work equally on a world already built. build()
 * ends the chain by handing over the world.
 */
#include "support/TestWorld.h"

namespace TestSupport {

TestWorld& TestWorld::time(std::uint32_t step)
{
    m_world->setWorldTime(step);
    return *this;
}

TestWorld& TestWorld::town(const TownPlan& plan)
{
    // Only a raw pointer is kept, so the town must be held by the world's records once the
    // returned reference is gone.
    m_towns.push_back(addTown(*m_world, plan).get());
    return *this;
}

TestWorld& TestWorld::trader(const TraderPlan& plan)
{
    // A home index not made yet makes at() throw instead of linking a wrong town.
    m_traders.push_back(addTrader(*m_world, plan, plan.home ? m_towns.at(*plan.home) : nullptr));
    return *this;
}

TestWorld& TestWorld::office(std::size_t trader, std::size_t town)
{
    m_offices.push_back(&addOffice(*m_traders.at(trader), *m_towns.at(town)));
    return *this;
}

TestWorld& TestWorld::convoy(const ConvoyPlan& plan)
{
    m_convoys.push_back(
        &addConvoy(*m_traders.at(plan.owner), plan.town ? m_towns.at(*plan.town) : nullptr, plan));
    return *this;
}

TestWorld& TestWorld::building(const BuildingPlan& plan)
{
    addBuilding(*m_towns.at(plan.town), plan.office ? m_offices.at(*plan.office) : nullptr, plan.type,
                plan.pose);
    return *this;
}

Database::WorldOwner TestWorld::build()
{
    // Clearing the traders drops the builder's references, so an unlisted trader survives only if
    // something else holds it.
    m_towns.clear();
    m_traders.clear();
    m_offices.clear();
    m_convoys.clear();
    return std::move(m_world);
}

Core::RefPtr<Database::Town> TestWorld::addTown(Database::World& world, const TownPlan& plan)
{
    auto town = Core::makeRef<Database::Town>();
    // With three listed towns the default is 3. Unlisted towns do not lengthen the list, so after
    // one of them the same default comes up again unless the plan gives an index.
    const auto index = plan.index.value_or(static_cast<std::uint8_t>(world.towns().size()));
    const Core::RefPtr<Database::TradeContainer> market =
        plan.market ? Core::makeRef<Database::TradeContainer>() : nullptr;
    town->initialize(&world, market.get(), index, plan.region, plan.zone,
                     Core::makeRef<Database::HideoutData>().get());
    if (plan.mayorBalance) {
        town->setMayorBalance(Core::makeRef<Database::MayorBalance>().get());
    }
    if (plan.cell) {
        // The half puts the town in the middle: cell x 3 becomes 3.5.
        town->mapNode.setPosition(plan.cell->x + 0.5f, plan.cell->y + 0.5f, *plan.cell);
    }
    if (plan.listing == TownListing::Added) {
        world.addTown(town.get());
    } else if (plan.listing == TownListing::Appended) {
        world.towns().push_back(town);
    }
    return town;
}

Core::RefPtr<Database::Trader> TestWorld::addTrader(Database::World& world, const TraderPlan& plan,
                                                   Database::Town* home)
{
    auto trader = Core::makeRef<Database::Trader>();
    const Core::RefPtr<Database::PlayerData> player = plan.player ? Core::makeRef<Database::PlayerData>() : nullptr;
    trader->initialize(home, plan.kind, {}, player.get());
    trader->world = &world;
    trader->setRank(plan.rank);
    if (plan.money != 0) {
        trader->addMoney(plan.money, 0);
    }
    if (plan.listed) {
        // Pirate kinds form a closed range, and the distance from its first kind selects the list:
        // the first kind goes to list 0.
        if (plan.kind >= Database::Trader::kFirstPirateKind && plan.kind <= Database::Trader::kLastPirateKind) {
            world.pirates().traders[plan.kind - Database::Trader::kFirstPirateKind].push_back(trader);
        } else {
            world.traders().push_back(trader);
        }
    }
    return trader;
}

Database::Office& TestWorld::addOffice(Database::Trader& trader, Database::Town& town)
{
    auto office = Core::makeRef<Database::Office>();
    office->initialize(&trader, &town, nullptr, nullptr);
    trader.offices.push_back(office);
    // The office is linked from both sides, trader and town.
    town.addOffice(office.get());
    return *office;
}

Database::Convoy& TestWorld::addConvoy(Database::Trader& owner, Database::Town* town, const ConvoyPlan& plan)
{
    auto convoy = Core::makeRef<Database::Convoy>();
    const Core::RefPtr<Database::GoodsContainer> cargo =
        plan.cargo ? Core::makeRef<Database::GoodsContainer>() : nullptr;
    convoy->initialize(&owner, cargo.get(), 0);
    owner.convoys.push_back(convoy);
    if (town != nullptr) {
        convoy->setLocation(town);
        town->dataPart->convoys.push_back(convoy);
        // The position is copied from the town's map node, so a later move of the town does not
        // carry the convoy along.
        convoy->mover().setPosition(town->mapNode.x(), town->mapNode.y(), town->mapNode.cell());
    } else {
        convoy->setMode(7);
        // Unlike a town, a convoy at sea stands at the cell's plain coordinates, without the
        // half-cell shift.
        convoy->mover().setPosition(plan.cell.x, plan.cell.y, plan.cell);
    }
    for (std::uint32_t i = 0; i < plan.ships; ++i) {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setType(plan.shipType);
        ship->setOwner(&owner);
        // Ship and convoy are each told of the other; the captain below is linked both ways too.
        ship->setConvoy(convoy.get());
        convoy->addShip(ship.get());
    }
    if (plan.captain) {
        auto captain = Core::makeRef<Database::Captain>();
        captain->assignCommand(convoy.get());
        convoy->setCaptain(captain.get());
    }
    return *convoy;
}

Database::Building& TestWorld::addBuilding(Database::Town& town, Database::Office* office, std::uint8_t type,
                                          const Database::Pose& pose)
{
    auto building = Core::makeRef<Database::Building>();
    building->initialize(&town, office, nullptr, pose, type, 0);
    town.addBuilding(building.get());
    // A building of an office is listed there in addition to its town.
    if (office != nullptr) {
        office->buildings.push_back(building);
    }
    return *building;
}

} // namespace TestSupport
