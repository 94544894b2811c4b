#pragma once
// The start and end of observing a record: the server sends its details to this client while it
// is observed. Each client has two observation places per kind (0 and 1); no record empties the
// place.
#include "client/Action/Send/SendAction.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/TownMap/Building.h"

#include <cstdint>

namespace Client {

// The observation place travels as 0 or 1.
class ActionObserveTown final : public SendAction<ActionObserveTown> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveTown;

    ActionObserveTown(std::uint8_t slot, std::uint8_t place, Database::Town* town)
        : m_slot(slot), m_place(place != 0), m_town(town)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_place);
        mappedId(v, self.m_town);
    }

private:
    std::uint8_t m_slot;
    bool m_place;
    Core::RefPtr<Database::Town> m_town;
};

class ActionObserveConvoy final : public SendAction<ActionObserveConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveConvoy;

    ActionObserveConvoy(std::uint8_t slot, std::uint8_t place, Database::Convoy* convoy)
        : m_slot(slot), m_place(place), m_convoy(convoy)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_place);
        mappedId(v, self.m_convoy);
    }

private:
    std::uint8_t m_slot;
    std::uint8_t m_place;
    Core::RefPtr<Database::Convoy> m_convoy;
};

class ActionObserveShip final : public SendAction<ActionObserveShip> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveShip;

    ActionObserveShip(std::uint8_t slot, std::uint8_t place, Database::Ship* ship)
        : m_slot(slot), m_place(place), m_ship(ship)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_place);
        mappedId(v, self.m_ship);
    }

private:
    std::uint8_t m_slot;
    std::uint8_t m_place;
    Core::RefPtr<Database::Ship> m_ship;
};

// The kinds with one observation place: the slot and the record.
template <class Self, Shared::Cl2SvActionType Type, class Record>
class ObserveOne : public SendAction<Self> {
public:
    static constexpr Shared::Cl2SvActionType kType = Type;

    ObserveOne(std::uint8_t slot, Record* record) : m_slot(slot), m_record(record) {}

    template <class S, class V>
    static void fields(S& self, V& v)
    {
        v.field(self.m_slot);
        mappedId(v, self.m_record);
    }

private:
    std::uint8_t m_slot;
    Core::RefPtr<Record> m_record;
};

class ActionObserveBuilding final
    : public ObserveOne<ActionObserveBuilding, Shared::Cl2SvActionType::ObserveBuilding, Database::Building> {
public:
    using ObserveOne::ObserveOne;
};

class ActionObserveTrek final
    : public ObserveOne<ActionObserveTrek, Shared::Cl2SvActionType::ObserveTrek, Database::Trek> {
public:
    using ObserveOne::ObserveOne;
};

class ActionObserveSeaBattle final
    : public ObserveOne<ActionObserveSeaBattle, Shared::Cl2SvActionType::ObserveSeaBattle, Database::SeaBattle> {
public:
    using ObserveOne::ObserveOne;
};

class ActionObserveSeaBattleShip final
    : public ObserveOne<ActionObserveSeaBattleShip, Shared::Cl2SvActionType::ObserveSeaBattleShip,
                        Database::SeaBattleShip> {
public:
    using ObserveOne::ObserveOne;
};

} // namespace Client
