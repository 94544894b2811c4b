#pragma once
// A client tells the server what it looks at: a town and a market-partner town, two convoys, two
// ships, a building, a cart train, a sea battle and one ship in a sea battle. The seat keeps them,
// and the change collection sends each client the changed records it owns or looks at. Opening a
// town or a convoy also tells the mission logics.
//
// Who may ask: a request changes only its sender's own seat (the host's own client names the seat);
// a seat nobody holds changes nothing.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class Building;
class Convoy;
class SeaBattle;
class SeaBattleShip;
class Ship;
class Town;
class Trek;
} // namespace Database

namespace Server {

// The seat's open town (slot 0) or its market-partner town (slot 1). An opened town offers the
// seat's trader its missions.
class ServerActionObserveTown final : public FieldRequest<ServerActionObserveTown> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveTown;

    ServerActionObserveTown();
    ServerActionObserveTown(std::uint8_t seat, std::uint8_t slot, Database::Town* town);
    ~ServerActionObserveTown() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_seat, self.m_slot);
        v.ref(self.m_town);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_seat = 0;
    std::uint8_t m_slot = 0; // bit 0 chooses the slot
    Core::RefPtr<Database::Town> m_town;
};

// One of the seat's two observed convoys; slot 0 is the open one, which the mission logics hear of.
class ServerActionObserveConvoy final : public FieldRequest<ServerActionObserveConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveConvoy;
    static constexpr std::int32_t kNoConvoy = -1; // the message's value without a convoy

    ServerActionObserveConvoy();
    ServerActionObserveConvoy(std::uint8_t seat, std::uint8_t slot, Database::Convoy* convoy);
    ~ServerActionObserveConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_seat, self.m_slot);
        v.ref(self.m_convoy);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_seat = 0;
    std::uint8_t m_slot = 0; // bit 0 chooses the slot
    Core::RefPtr<Database::Convoy> m_convoy;
};

// One of the seat's two observed ships.
class ServerActionObserveShip final : public FieldRequest<ServerActionObserveShip> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveShip;

    ServerActionObserveShip();
    ServerActionObserveShip(std::uint8_t seat, std::uint8_t slot, Database::Ship* ship);
    ~ServerActionObserveShip() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_seat, self.m_slot);
        v.ref(self.m_ship);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_seat = 0;
    std::uint8_t m_slot = 0; // bit 0 chooses the slot
    Core::RefPtr<Database::Ship> m_ship;
};

// The seat's observed building.
class ServerActionObserveBuilding final : public FieldRequest<ServerActionObserveBuilding> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveBuilding;

    ServerActionObserveBuilding();
    ServerActionObserveBuilding(std::uint8_t seat, Database::Building* building);
    ~ServerActionObserveBuilding() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_seat);
        v.ref(self.m_building);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_seat = 0;
    Core::RefPtr<Database::Building> m_building;
};

// The seat's observed cart train.
class ServerActionObserveTrek final : public FieldRequest<ServerActionObserveTrek> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveTrek;

    ServerActionObserveTrek();
    ServerActionObserveTrek(std::uint8_t seat, Database::Trek* trek);
    ~ServerActionObserveTrek() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_seat);
        v.ref(self.m_trek);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_seat = 0;
    Core::RefPtr<Database::Trek> m_trek;
};

// The seat's observed sea battle. The other clients are told the seat's entry when it starts or
// stops watching a battle, not when it turns from one battle to another.
class ServerActionObserveSeaBattle final : public FieldRequest<ServerActionObserveSeaBattle> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveSeaBattle;

    ServerActionObserveSeaBattle();
    ServerActionObserveSeaBattle(std::uint8_t seat, Database::SeaBattle* battle);
    ~ServerActionObserveSeaBattle() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_seat);
        v.ref(self.m_battle);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_seat = 0;
    Core::RefPtr<Database::SeaBattle> m_battle;
};

// The ship of a sea battle the seat looks at. The ship it looked at before goes back to the
// battle's own steering, unless it is sinking.
class ServerActionObserveSeaBattleShip final : public FieldRequest<ServerActionObserveSeaBattleShip> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ObserveSeaBattleShip;

    ServerActionObserveSeaBattleShip();
    ServerActionObserveSeaBattleShip(std::uint8_t seat, Database::SeaBattleShip* ship);
    ~ServerActionObserveSeaBattleShip() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_seat);
        v.ref(self.m_ship);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_seat = 0;
    Core::RefPtr<Database::SeaBattleShip> m_ship;
};

} // namespace Server
