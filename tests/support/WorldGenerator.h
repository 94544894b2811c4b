/*
 * Builds a populated world in one pass, each stage leaning on those before it: the world with its
 * clock and statistics, then towns, sovereigns, traders, convoys and events. Later stages find
 * earlier objects by index, wrapped to the number present, so the order of the loops in build()
 * cannot be changed freely. Ids come from one running counter, and amounts, positions and kinds
 * are worked out from loop indexes instead of random numbers. The same sizes therefore give the
 * same ids and values from run to run. generate() is the way in and uses a fresh builder for each
 * world.
 */
#pragma once
// A world of realistic size built through the database's own operations, for the whole-world
// tests and the world benchmark: towns with their markets and buildings, human players with
// their player data, computer merchants, convoys of ships under captains with their cargo,
// town and world events, sovereigns and normalised statistics.
#include "database/Events/Event.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Events/EventWorldWeather.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "support/RuleValuesDouble.h"

#include <cstdint>
#include <string>

namespace WorldGenerator {

// How many of each thing to build. Traders, convoys and events need at least one town, and convoys
// need at least one trader, because their indexes are taken modulo those counts. Towns should stay
// at 255 or fewer, since both the count and the town index are narrowed to eight bits.
struct Size {
    std::uint32_t towns = 40;
    std::uint32_t buildingsPerTown = 50;
    std::uint32_t players = 4;
    std::uint32_t merchants = 16; // computer merchants
    std::uint32_t convoys = 500;
    std::uint32_t shipsPerConvoy = 3;
    std::uint32_t events = 2000;
};

namespace detail {

class Builder {
public:
    explicit Builder(const Size& size) : m_size(size) {}

    Core::RefPtr<Database::World> build()
    {
        // A local, so it stays alive until build() returns; its town count is set before the first
        // town is made.
        TestSupport::RuleValuesDouble rules;
        rules.towns = static_cast<std::uint8_t>(m_size.towns);
        m_world = Core::makeRef<Database::World>();
        m_world->setId(nextId());
        // Set before the events are made, because event() counts their due times from this value,
        // 102400.
        m_world->setWorldTime(400 * 256);
        m_world->statistics().reset(40, 256);
        for (std::uint32_t t = 0; t < m_size.towns; ++t) {
            addTown(t);
        }
        for (std::uint8_t region = 0; region < 8; ++region) {
            auto sovereign = Core::makeRef<Database::Sovereign>();
            sovereign->setId(nextId());
            // There are eight regions but seven values in the first argument, so region 7 gets 0
            // again, as region 0 does.
            sovereign->initialize(region % 7, m_world.get(), region);
            m_world->sovereigns().push_back(sovereign);
        }
        // Humans come first: with the default sizes traders 0 to 3 are human and 4 to 19 are
        // computer merchants.
        for (std::uint32_t p = 0; p < m_size.players + m_size.merchants; ++p) {
            addTrader(p, p < m_size.players);
        }
        for (std::uint32_t c = 0; c < m_size.convoys; ++c) {
            addConvoy(c);
        }
        for (std::uint32_t e = 0; e < m_size.events; ++e) {
            addEvent(e);
        }
        // Hands the builder's own reference to the caller, so a builder serves for one world.
        return std::move(m_world);
    }

private:
    // Returns the value before the increment. Counting starts at 1 and the world itself takes the
    // first id, so 0 is not handed out.
    std::uint32_t nextId() { return m_id++; }

    // Wraps the index so callers can stride past the end: with 40 towns, town(57) is town 17.
    // There must be at least one town, or the modulo divides by zero.
    Database::Town& town(std::uint32_t i) const { return *m_world->towns()[i % m_world->towns().size()]; }

    void addTown(std::uint32_t t)
    {
        auto market = Core::makeRef<Database::TradeContainer>();
        market->setId(nextId());
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            // Amounts run from 100 to 999 and differ by town and good: town 2 and good 3 give 100
            // + 53 = 153, with 13.0 as the last value.
            market->setGoods(good, 100 + (t * 7 + good * 13) % 900, 10.0f + static_cast<float>(good));
        }
        auto town = Core::makeRef<Database::Town>();
        town->setId(nextId());
        auto data = Core::makeRef<Database::HideoutData>();
        data->setId(nextId());
        town->initialize(m_world.get(), market.get(), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t % 8),
                         static_cast<std::uint8_t>(t % 3), data.get());
        // The strides scatter the towns over a 1000 by 800 field; 37 shares no factor with 1000,
        // so the first 1000 towns all differ in x. The integer pair is the same place divided by
        // four: town 20 lies at 740, 260 and gets 185, 65.
        town->mapNode.setPosition(static_cast<float>(t * 37 % 1000), static_cast<float>(t * 53 % 800),
                                  {static_cast<std::uint16_t>(t * 37 % 1000 / 4), static_cast<std::uint16_t>(t * 53 % 800 / 4)});
        m_world->addTown(town.get());
        for (std::uint32_t b = 0; b < m_size.buildingsPerTown; ++b) {
            auto building = Core::makeRef<Database::Building>();
            // Kept in a variable because the same number is also used in the last argument of
            // initialize().
            const std::uint32_t id = nextId();
            building->setId(id);
            // Lays buildings out ten to a row, 20 apart. The division b / 10 is on integers and
            // gives the row: building 23 stands at 60, 40 with 4.5 as its third value.
            const Database::Pose pose{static_cast<float>(b % 10) * 20.0f, static_cast<float>(b / 10) * 20.0f,
                                      static_cast<float>(b % 4) * 1.5f};
            // The value b % 40 repeats from the 41st building on, so the default fifty reuse 0 to
            // 9.
            building->initialize(town.get(), nullptr, nullptr, pose, static_cast<std::uint8_t>(b % 40), 0x100 + id);
            town->addBuilding(building.get());
        }
    }

    // Makes one trader with three offices. A human also gets player data; for a computer merchant
    // that pointer stays null and is passed on as null.
    void addTrader(std::uint32_t p, bool human)
    {
        Database::Town& home = town(p * 3);
        auto trader = Core::makeRef<Database::Trader>();
        trader->setId(nextId());
        // Declared outside the branch so that the player data is still held when the trader is
        // initialised with the raw pointer.
        Core::RefPtr<Database::PlayerData> player;
        if (human) {
            player = Core::makeRef<Database::PlayerData>();
            player->setId(nextId());
            // The letter follows the index, so player 0 ends in A and player 3 in D; past 26
            // players the characters run on beyond Z.
            const std::u16string name = u"Kaufmann " + std::u16string(1, static_cast<char16_t>(u'A' + p));
            player->initialize(3, 4, name, u"Hanse", 5);
            player->statistics().reset(40 * 256);
            player->setCustomName(0, u"Seeadler");
            player->logbook().addEntry({256, 1, 0x1234, 7, 1});
        }
        trader->initialize(&home, human ? Database::Trader::kHumanPlayer : Database::Trader::kComputerMerchant,
                           {static_cast<std::uint8_t>(p), 17, 40}, player.get());
        trader->addMoney(static_cast<std::int32_t>(100000 + p * 5000), 1);
        trader->setReputation(&home, 250);
        for (std::uint32_t o = 0; o < 3; ++o) {
            // The first office is in the home town, the others 11 and 22 towns further on. With 40
            // towns, trader 0 has offices in towns 0, 11 and 22; with 11 towns all three would
            // fall in the same one.
            Database::Town& place = town(p * 3 + o * 11);
            auto office = Core::makeRef<Database::Office>();
            office->setId(nextId());
            auto storage = Core::makeRef<Database::LimitedContainer>();
            storage->setId(nextId());
            Core::RefPtr<Database::OfficeBalance> balance = Database::OfficeBalance::create();
            balance->setId(nextId());
            // Office and balance refer to each other, so both objects must exist before either is
            // initialised.
            balance->initialize(office.get(), 1000);
            office->initialize(trader.get(), &place, storage.get(), balance.get());
            // The office is entered on both sides, with its owner and with its town.
            trader->offices.push_back(office);
            place.addOffice(office.get());
        }
        // Appending in loop order keeps a trader's position in the list equal to p, which
        // addConvoy() relies on for its round robin.
        m_world->traders().push_back(trader);
    }

    void addConvoy(std::uint32_t c)
    {
        // Convoys are dealt out in turn: 500 convoys over 20 traders give 25 each.
        Database::Trader& owner = *m_world->traders()[c % m_world->traders().size()];
        auto cargo = Core::makeRef<Database::GoodsContainer>();
        cargo->setId(nextId());
        cargo->setCapacity(600);
        // Convoy 123 carries good 3 in an amount of 73; amounts run from 50 to 149.
        cargo->setGoods(c % 20, 50 + c % 100, 12.5f);
        auto convoy = Core::makeRef<Database::Convoy>();
        convoy->setId(nextId());
        convoy->initialize(&owner, cargo.get(), static_cast<std::int16_t>(c % 300));
        for (std::uint32_t s = 0; s < m_size.shipsPerConvoy; ++s) {
            auto ship = Core::makeRef<Database::Ship>();
            ship->setId(nextId());
            ship->setSpeed(3.0f + static_cast<float>(s));
            ship->setCapacity(static_cast<std::uint16_t>(200 + s * 50));
            ship->setMaximumHitPoints(1000);
            // The third ship (s = 2) has speed 5.0, capacity 300 and 880 hit points. The
            // subtraction is unsigned, so it holds up to s = 90, where it reaches 0.
            ship->setHitPoints(900 - s * 10);
            ship->setType(static_cast<std::uint8_t>(s % 4));
            // Ship and convoy are linked in both directions, as captain and convoy are below.
            ship->setConvoy(convoy.get());
            convoy->addShip(ship.get());
        }
        auto captain = Core::makeRef<Database::Captain>();
        captain->setId(nextId());
        captain->initialize({{1, 2, 3}}, {1, 2, 3, 0});
        captain->assignCommand(convoy.get());
        convoy->setCaptain(captain.get());
        // Called once the ships, the cargo and the captain are in place.
        convoy->recalculate();
        // Even convoys lie in a town and are also entered in that town's data; odd ones get a
        // position on the map. With an even number of towns, only even-numbered towns receive
        // convoys.
        if (c % 2 == 0) {
            Database::Town& place = town(c);
            convoy->setLocation(&place);
            place.dataPart->convoys.push_back(convoy);
        } else {
            convoy->mover().setPosition(static_cast<float>(c % 900), static_cast<float>(c % 700),
                                        {static_cast<std::uint16_t>(c % 225), static_cast<std::uint16_t>(c % 175)});
        }
        owner.convoys.push_back(convoy);
    }

    // Makes an event with its id and due time. Callers pass .get() of the returned reference
    // straight into a list; the temporary lives to the end of that statement, so the pointer is
    // valid while the list element is made.
    template <class E>
    Core::RefPtr<E> event()
    {
        auto made = Core::makeRef<E>();
        made->setId(nextId());
        // setId() has already advanced m_id, so the due time uses the next id. With the world time
        // at 102400, events fall due between 102656 and 106751.
        made->setDueTime(m_world->worldTime() + 256 + m_id % 4096);
        return made;
    }

    // One in ten goes to the world, the others to the towns in turn.
    void addEvent(std::uint32_t e)
    {
        if (e % 10 == 0) {
            // Multiples of 20 become weather, the other multiples of 10 research, so 2000 events
            // give 100 of each.
            if (e % 20 == 0) {
                auto weather = event<Database::EventWorldWeather>();
                weather->value = e;
                m_world->worldEvents().emplace_back(weather.get());
            } else {
                auto research = event<Database::EventWorldResearch>();
                research->value = static_cast<std::uint8_t>(e % 7);
                m_world->worldEvents().emplace_back(research.get());
            }
            return;
        }
        // Multiples of 10 have returned by now, so with 40 towns the towns 0, 10, 20 and 30 get no
        // event here.
        Database::HideoutData& data = *town(e).dataPart;
        switch (e % 5) {
        // Reached only by numbers ending in 5, as those ending in 0 went to the world. Of 2000
        // events, 200 come here and 400 to each of the other cases.
        case 0: {
            auto status = event<Database::EventTownStatus>();
            // Keeps the low byte: event 265 sets 9.
            status->setBits = e & 0xFF;
            data.events.emplace_back(status.get());
            break;
        }
        case 1:
            data.events.emplace_back(event<Database::EventTownUpgrade>().get());
            break;
        case 2:
            data.events.emplace_back(event<Database::EventTownPetition>().get());
            break;
        case 3:
            data.events.emplace_back(event<Database::EventTownPoorRelief>().get());
            break;
        default: {
            auto menace = event<Database::EventTownMenace>();
            menace->value = e % 100;
            data.events.emplace_back(menace.get());
            break;
        }
        }
    }

    Size m_size;
    Core::RefPtr<Database::World> m_world;
    std::uint32_t m_id = 1;
};

} // namespace detail

inline Core::RefPtr<Database::World> generate(const Size& size = {})
{
    return detail::Builder(size).build();
}

} // namespace WorldGenerator
