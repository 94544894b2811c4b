#pragma once
// The orders about single ships: moving a ship between convoys and towns, a new convoy from a
// ship, and the shipyard's upgrades, new ships, purchases, repairs, sales, arming and the
// cancelling of an order.
#include "client/Action/Send/SendAction.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

// The ship joins a convoy, or without a convoy is laid up in a town.
class ActionShipTransfer final : public SendAction<ActionShipTransfer> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipTransfer;

    ActionShipTransfer(Database::Ship* ship, Database::Convoy* convoy) : m_ship(ship), m_convoy(convoy) {}
    ActionShipTransfer(Database::Ship* ship, Database::Town* town) : m_ship(ship), m_town(town) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
        if (self.m_convoy) {
            mappedId(v, self.m_convoy);
        } else {
            v.template as<std::uint32_t>(0);
            mappedId(v, self.m_town);
        }
    }

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
};

class ActionShipCreateConvoy final : public SendAction<ActionShipCreateConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipCreateConvoy;

    ActionShipCreateConvoy(Database::Ship* ship, const Core::WideString& name, std::uint8_t value)
        : m_ship(ship), m_name(requestText(name)), m_value(value)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
        archiveText(v, self.m_name);
        v.field(self.m_value);
    }

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::WideString m_name;
    std::uint8_t m_value;
};

class ActionShipRequestUpgrade final : public SendAction<ActionShipRequestUpgrade> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipUpgrade;

    ActionShipRequestUpgrade(Database::Ship* ship, std::uint8_t kind) : m_ship(ship), m_kind(kind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
        v.field(self.m_kind);
    }

private:
    Core::RefPtr<Database::Ship> m_ship;
    std::uint8_t m_kind;
};

class ActionShipRequestBuild final : public SendAction<ActionShipRequestBuild> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipBuild;

    ActionShipRequestBuild(Database::Town* town, Database::Trader* player, std::uint8_t shipType)
        : m_town(town), m_player(player), m_shipType(shipType)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_town);
        mappedId(v, self.m_player);
        v.field(self.m_shipType);
    }

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trader> m_player;
    std::uint8_t m_shipType;
};

class ActionShipRequestBuy final : public SendAction<ActionShipRequestBuy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipBuy;

    ActionShipRequestBuy(Database::Ship* ship, Database::Trader* buyer) : m_ship(ship), m_buyer(buyer) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
        mappedId(v, self.m_buyer);
    }

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Trader> m_buyer;
};

class ActionShipRequestRepair final : public SendAction<ActionShipRequestRepair> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipRepair;

    explicit ActionShipRequestRepair(Database::Ship* ship) : m_ship(ship) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
    }

private:
    Core::RefPtr<Database::Ship> m_ship;
};

class ActionShipRequestSell final : public SendAction<ActionShipRequestSell> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipSell;

    explicit ActionShipRequestSell(Database::Ship* ship) : m_ship(ship) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
    }

private:
    Core::RefPtr<Database::Ship> m_ship;
};

class ActionShipRequestBattleShip final : public SendAction<ActionShipRequestBattleShip> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipBattleShip;

    ActionShipRequestBattleShip(Database::Ship* ship, bool flag) : m_ship(ship), m_flag(flag) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
        v.field(self.m_flag);
    }

private:
    Core::RefPtr<Database::Ship> m_ship;
    bool m_flag;
};

// Cancels an order of the shipyard's list. The order's value and byte travel with its index so
// that the server cancels only the order the player saw; an index outside the list, or an order
// of someone else, leaves the request empty (records none, values 0).
class ActionShipRequestCancel final : public SendAction<ActionShipRequestCancel> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipCancel;

    ActionShipRequestCancel(Database::ShipYard* yard, Database::Trader* player, std::uint16_t index);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_yard);
        mappedId(v, self.m_player);
        v.field(self.m_orderValue, self.m_index, self.m_orderByte);
    }

private:
    Core::RefPtr<Database::ShipYard> m_yard;
    Core::RefPtr<Database::Trader> m_player;
    std::uint32_t m_orderValue = 0;
    std::uint16_t m_index = 0;
    std::uint8_t m_orderByte = 0;
};

} // namespace Client
