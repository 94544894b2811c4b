#pragma once
// The records whose changes go to the clients this frame: one list per record kind, each record
// at most once per list, and a mask of the kinds present. Filled by the client list's
// collection and by rule code that wants a record sent whether or not anyone observes it; the
// record's change bits decide which of its fields go. Written and emptied by the change
// synchronisation action of the same frame.
#include "core/RefPtr.h"
#include "shared/Sync/SyncSections.h"

#include <cstdint>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace Server {

class SyncSet {
public:
    template <class R>
    struct List {
        std::vector<Core::RefPtr<R>> records;
        std::unordered_set<const R*> members; // membership only; the vector keeps the order
    };

    SyncSet() = default;
    SyncSet(const SyncSet&) = delete;
    SyncSet& operator=(const SyncSet&) = delete;

    std::uint32_t mask() const { return m_mask; }
    // The world parts have no list: their bits alone say that they go.
    void addBits(std::uint32_t bits) { m_mask |= bits; }

    void addConvoy(Database::Convoy* record) { add(record); }
    void addTown(Database::Town* record) { add(record); }
    void addTrader(Database::Trader* record) { add(record); }
    void addOffice(Database::Office* record) { add(record); }
    void addOfficeBalance(Database::OfficeBalance* record) { add(record); }
    void addMayorBalance(Database::MayorBalance* record) { add(record); }
    void addShip(Database::Ship* record) { add(record); }
    // The cargo of a convoy or cart train.
    void addGoods(Database::GoodsContainer* record) { add(record); }
    void addMarket(Database::TradeContainer* record) { add(record); }
    void addStorage(Database::LimitedContainer* record) { add(record); }
    void addBuilding(Database::Building* record) { add(record); }
    void addConstruction(Database::BuildingConstruction* record) { add(record); }
    void addGuild(Database::Guild* record) { add(record); }
    void addShipYard(Database::ShipYard* record) { add(record); }
    void addSeaBattle(Database::SeaBattle* record) { add(record); }
    void addSeaBattleShip(Database::SeaBattleShip* record) { add(record); }
    void addTownBattle(Database::TownBattle* record) { add(record); }
    // The world's record of a town's sovereign.
    void addSovereign(Database::Sovereign* record) { add(record); }
    void addCaptain(Database::Captain* record) { add(record); }
    void addMission(Database::Mission* record) { add(record); }
    void addPlayerData(Database::PlayerData* record) { add(record); }
    // The route logic of a convoy or cart train.
    void addRouteLogic(Database::AutoTradeLogic* record) { add(record); }
    void addTrek(Database::Trek* record) { add(record); }

    // Nothing for no record; a listed record only sets the kind's bit again.
    template <class R>
    void add(R* record)
    {
        if (record == nullptr) {
            return;
        }
        List<R>& list = std::get<List<R>>(m_lists);
        if (list.members.insert(record).second) {
            list.records.emplace_back(record);
        }
        m_mask |= bitOf<R>();
    }

    template <class R>
    const std::vector<Core::RefPtr<R>>& records() const
    {
        return std::get<List<R>>(m_lists).records;
    }
    template <class R>
    bool contains(const R* record) const
    {
        return std::get<List<R>>(m_lists).members.contains(record);
    }

    // Mask 0, every reference let go; the lists keep their room for the next frame.
    void clear()
    {
        m_mask = 0;
        std::apply([](auto&... lists) { (clearList(lists), ...); }, m_lists);
    }

    template <class R>
    static constexpr std::uint32_t bitOf()
    {
        std::uint32_t bit = 0;
        Shared::forEachSyncSection([&]<class Section, std::size_t>() {
            if constexpr (Section::kListed && std::is_same_v<typename Section::Record, R>) {
                bit = Section::kBit;
            }
        });
        return bit;
    }

private:
    template <class R>
    static void clearList(List<R>& list)
    {
        list.records.clear();
        list.members.clear();
    }

    std::uint32_t m_mask = 0;
    // In the order of the kinds' lists.
    std::tuple<List<Database::Convoy>, List<Database::Town>, List<Database::Trader>, List<Database::Office>,
               List<Database::OfficeBalance>, List<Database::MayorBalance>, List<Database::Ship>,
               List<Database::GoodsContainer>, List<Database::TradeContainer>, List<Database::LimitedContainer>,
               List<Database::Building>, List<Database::BuildingConstruction>, List<Database::Guild>,
               List<Database::ShipYard>, List<Database::SeaBattle>, List<Database::SeaBattleShip>,
               List<Database::TownBattle>, List<Database::Sovereign>, List<Database::Captain>,
               List<Database::Mission>, List<Database::PlayerData>, List<Database::AutoTradeLogic>,
               List<Database::Trek>>
        m_lists;
};

} // namespace Server
