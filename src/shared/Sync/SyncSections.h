#pragma once
// The sections of the change synchronisation: one per record kind, each under its bit of the
// section mask, in the order they travel (which is not the order of the bits). A listed section
// carries a count and, per record, its network id and its body; a world part has neither count
// nor id and belongs to the world.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Sync/SyncBodiesBattles.h"
#include "shared/Sync/SyncBodiesFleet.h"
#include "shared/Sync/SyncBodiesTowns.h"
#include "shared/Sync/SyncBodiesTraders.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace Shared {

// The section bits.
namespace SyncBit {
inline constexpr std::uint32_t kConvoy = 0x1;
inline constexpr std::uint32_t kTown = 0x2;
inline constexpr std::uint32_t kTrader = 0x4;
inline constexpr std::uint32_t kOffice = 0x8;
inline constexpr std::uint32_t kShip = 0x10;
inline constexpr std::uint32_t kMarket = 0x20;
inline constexpr std::uint32_t kBuilding = 0x40;
inline constexpr std::uint32_t kConstruction = 0x80;
inline constexpr std::uint32_t kGuild = 0x100;
inline constexpr std::uint32_t kSeaBattle = 0x200;
inline constexpr std::uint32_t kSeaBattleShip = 0x400;
inline constexpr std::uint32_t kGoods = 0x800;
inline constexpr std::uint32_t kStorage = 0x1000;
inline constexpr std::uint32_t kShipYard = 0x2000;
inline constexpr std::uint32_t kTownBattle = 0x4000;
inline constexpr std::uint32_t kSovereign = 0x8000;
inline constexpr std::uint32_t kCaptain = 0x10000;
inline constexpr std::uint32_t kMission = 0x20000;
inline constexpr std::uint32_t kOfficeBalance = 0x40000;
inline constexpr std::uint32_t kMayorBalance = 0x80000;
inline constexpr std::uint32_t kPlayerData = 0x100000;
inline constexpr std::uint32_t kRouteLogic = 0x200000;
inline constexpr std::uint32_t kWorldSites = 0x400000;
inline constexpr std::uint32_t kWorldResearch = 0x800000;
inline constexpr std::uint32_t kTrek = 0x1000000;
} // namespace SyncBit

// A section of records of class R: a count, then per record its id and body.
template <class R, std::uint32_t Bit>
struct SyncListed {
    using Record = R;
    static constexpr std::uint32_t kBit = Bit;
    static constexpr bool kListed = true;

    template <class V>
    static void body(R& record, V& v)
    {
        Database::SyncBody<R>::fields(record, v);
    }
};

// A part of the world's own state, without count or id.
template <std::uint32_t Bit>
struct SyncWorldPart {
    using Record = Database::World;
    static constexpr std::uint32_t kBit = Bit;
    static constexpr bool kListed = false;

    template <class V>
    static void body(Database::World& world, V& v)
    {
        if constexpr (Bit == SyncBit::kWorldSites) {
            Database::SyncBody<Database::World>::sites(world, v);
        } else {
            Database::SyncBody<Database::World>::research(world, v);
        }
    }
};

// Every section in the order it travels.
using SyncSectionOrder = std::tuple<
    SyncListed<Database::Convoy, SyncBit::kConvoy>,
    SyncListed<Database::Town, SyncBit::kTown>,
    SyncListed<Database::Trader, SyncBit::kTrader>,
    SyncListed<Database::Office, SyncBit::kOffice>,
    SyncListed<Database::SeaBattleShip, SyncBit::kSeaBattleShip>,
    SyncListed<Database::Ship, SyncBit::kShip>,
    SyncListed<Database::GoodsContainer, SyncBit::kGoods>,
    SyncListed<Database::TradeContainer, SyncBit::kMarket>,
    SyncListed<Database::LimitedContainer, SyncBit::kStorage>,
    SyncListed<Database::Building, SyncBit::kBuilding>,
    SyncListed<Database::BuildingConstruction, SyncBit::kConstruction>,
    SyncListed<Database::Guild, SyncBit::kGuild>,
    SyncListed<Database::SeaBattle, SyncBit::kSeaBattle>,
    SyncListed<Database::ShipYard, SyncBit::kShipYard>,
    SyncListed<Database::TownBattle, SyncBit::kTownBattle>,
    SyncListed<Database::Sovereign, SyncBit::kSovereign>,
    SyncListed<Database::Captain, SyncBit::kCaptain>,
    SyncListed<Database::Mission, SyncBit::kMission>,
    SyncListed<Database::OfficeBalance, SyncBit::kOfficeBalance>,
    SyncListed<Database::MayorBalance, SyncBit::kMayorBalance>,
    SyncListed<Database::PlayerData, SyncBit::kPlayerData>,
    SyncListed<Database::AutoTradeLogic, SyncBit::kRouteLogic>,
    SyncWorldPart<SyncBit::kWorldSites>,
    SyncWorldPart<SyncBit::kWorldResearch>,
    SyncListed<Database::Trek, SyncBit::kTrek>>;

inline constexpr std::size_t kSyncSectionCount = std::tuple_size_v<SyncSectionOrder>;

// Calls fn.template operator()<Section, I>() for every section in travelling order.
template <class F>
constexpr void forEachSyncSection(F&& fn)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (fn.template operator()<std::tuple_element_t<I, SyncSectionOrder>, I>(), ...);
    }(std::make_index_sequence<kSyncSectionCount>{});
}

// Calls fn.template operator()<Section>() for the section at the index, in travelling order.
template <class F>
constexpr void withSyncSection(std::size_t index, F&& fn)
{
    forEachSyncSection([&]<class Section, std::size_t I>() {
        if (I == index) {
            fn.template operator()<Section>();
        }
    });
}

// The frame of the change synchronisation, stated once for the server that writes it and the
// clients that read it: the section mask; for each section of the mask in travelling order, a
// listed section's count and per entry its id and, for an id above 0, the record's body, or a
// world part's body; the end marker. The side walking it provides
//   std::uint32_t mask()                the mask, written or read
//   std::int32_t count<Section>()       a listed section's count
//   Record* entry<Section>(i)           entry i's id; the record whose body follows, or none
//   void body<Section, I>(record)       a record's or the world's body
//   Database::World* world()            the world the parts belong to; none only on a server
//   void noWorld()                      a world part without a world: a change word of 0
//   void end()                          the end marker
//   bool failed()                       reading stops at the first damage
template <class Frame>
void walkSyncFrame(Frame& frame)
{
    const std::uint32_t mask = frame.mask();
    forEachSyncSection([&]<class Section, std::size_t I>() {
        if ((mask & Section::kBit) == 0 || frame.failed()) {
            return;
        }
        if constexpr (Section::kListed) {
            const std::int32_t count = frame.template count<Section>();
            for (std::int32_t i = 0; i < count && !frame.failed(); ++i) {
                if (typename Section::Record* record = frame.template entry<Section>(i)) {
                    frame.template body<Section, I>(*record);
                }
            }
        } else if (Database::World* world = frame.world()) {
            frame.template body<Section, I>(*world);
        } else {
            frame.noWorld();
        }
    });
    if (!frame.failed()) {
        frame.end();
    }
}

} // namespace Shared
