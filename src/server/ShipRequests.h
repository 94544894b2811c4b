#pragma once
// A player's requests about single ships: moving a ship between a convoy and a town, forming a
// convoy from a laid-up ship, and upgrading, ordering, buying, repairing, selling, arming and
// cancelling ships at a shipyard. Each checks its case with the shared ship rules, books the money
// with the player told, and changes the world through send actions. A failed check ends the
// request silently.
//
// Who may ask: every ship and convoy a request names must belong to the sender's trader, and a
// trader a request names must be the sender's; otherwise the request does nothing.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"
#include "core/WideString.h"

#include <cstdint>

namespace Database {
class Convoy;
class Ship;
class ShipYard;
class Town;
class Trader;
} // namespace Database

namespace Server {

// A ship joins another convoy of its owner lying at the same place, or leaves its convoy for the
// town the convoy lies in: its crew goes to the convoy's other ships as far as they have room, the
// rest to the town's sailors. A convoy left without ships is removed.
class ServerActionShipTransfer final : public FieldRequest<ServerActionShipTransfer> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipTransfer;

    ServerActionShipTransfer();
    ServerActionShipTransfer(Database::Ship* ship, Database::Convoy* convoy);
    ServerActionShipTransfer(Database::Ship* ship, Database::Town* town);
    ~ServerActionShipTransfer() override;

    // The town follows only when no convoy is named (a convoy id of 0 on the wire).
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        bool toTown = !self.m_convoy;
        if constexpr (V::kReads) {
            // The raw id decides: an id of a record that is gone still names a convoy.
            toTown = v.in().refWithId(v.translation(), self.m_convoy) == 0;
        } else {
            v.ref(self.m_convoy);
        }
        if (toTown) {
            v.ref(self.m_town);
        }
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
};

// A ship laid up in a town becomes a convoy of its own under a captain of its owner waiting there,
// or a new one; a name of at least one character (two units with the terminator) names it.
class ServerActionShipCreateConvoy final : public FieldRequest<ServerActionShipCreateConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipCreateConvoy;
    // The name slot the new convoy is made with; the rename gives it the owner's free slot.
    static constexpr std::uint16_t kNoNameSlot = 0xFFFF;

    ServerActionShipCreateConvoy();
    ServerActionShipCreateConvoy(Database::Ship* ship, const Core::WideString& name, std::uint8_t selectingPlayer);
    ~ServerActionShipCreateConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.zeroByte();
        v.field(self.m_name, self.m_selectingPlayer);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::WideString m_name;
    std::uint8_t m_selectingPlayer = 0; // the slot whose client selects the new convoy
};

// A ship in port gets its next upgrade level at the town's shipyard; the guns' metal comes out of
// the town's market.
class ServerActionShipUpgrade final : public FieldRequest<ServerActionShipUpgrade> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipUpgrade;

    ServerActionShipUpgrade();
    ServerActionShipUpgrade(Database::Ship* ship, std::uint8_t level);
    ~ServerActionShipUpgrade() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.field(self.m_level);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Ship> m_ship;
    std::uint8_t m_level = 0;
};

// A player orders a new ship of a type at the town's shipyard and pays its building cost.
class ServerActionShipBuild final : public FieldRequest<ServerActionShipBuild> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipBuild;

    ServerActionShipBuild();
    ServerActionShipBuild(Database::Town* town, Database::Trader* trader, std::uint8_t shipType);
    ~ServerActionShipBuild() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_town);
        v.ref(self.m_trader);
        v.field(self.m_shipType);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trader> m_trader;
    std::uint8_t m_shipType = 0;
};

// A player buys a ship a shipyard offers; it lies up in the yard's town without crew.
class ServerActionShipBuy final : public FieldRequest<ServerActionShipBuy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipBuy;

    ServerActionShipBuy();
    ServerActionShipBuy(Database::Ship* ship, Database::Trader* trader);
    ~ServerActionShipBuy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.ref(self.m_trader);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Trader> m_trader;
};

// A laid-up ship is repaired at the town's shipyard: it is busy for the repair's days.
class ServerActionShipRepair final : public FieldRequest<ServerActionShipRepair> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipRepair;
    // The ship's work is looked at again this many steps after the repair began.
    static constexpr std::uint32_t kWorkCheckSteps = 32;

    ServerActionShipRepair();
    explicit ServerActionShipRepair(Database::Ship* ship);
    ~ServerActionShipRepair() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Ship> m_ship;
};

// A player's ship is sold to the shipyard of the town it lies in, out of its convoy if it sails in
// one; a convoy left without ships is removed.
class ServerActionShipSell final : public FieldRequest<ServerActionShipSell> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipSell;

    ServerActionShipSell();
    explicit ServerActionShipSell(Database::Ship* ship);
    ~ServerActionShipSell() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Ship> m_ship;
};

// A player's ship in a convoy becomes a battle ship or stops being one. A convoy left without a
// battle ship leaves its battle formation; the crew then mans the battle ships first.
class ServerActionShipBattleShip final : public FieldRequest<ServerActionShipBattleShip> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipBattleShip;

    ServerActionShipBattleShip();
    ServerActionShipBattleShip(Database::Ship* ship, bool armed);
    ~ServerActionShipBattleShip() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.strictBool(self.m_armed);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Ship> m_ship;
    bool m_armed = false; // only 1 arms
};

// A player takes a waiting order of his back from a shipyard's queue and gets its paid amount
// back. The order on the slipway stays; the order must be the one the player saw (its value and
// its type byte as the request carries them).
class ServerActionShipCancel final : public FieldRequest<ServerActionShipCancel> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::ShipCancel;

    ServerActionShipCancel();
    ServerActionShipCancel(Database::ShipYard* yard, Database::Trader* trader, std::uint32_t orderValue,
                           std::uint16_t index, std::uint8_t orderType);
    ~ServerActionShipCancel() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_yard);
        v.ref(self.m_trader);
        v.field(self.m_orderValue, self.m_index, self.m_orderType);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::ShipYard> m_yard;
    Core::RefPtr<Database::Trader> m_trader;
    std::uint32_t m_orderValue = 0; // the order's paid amount as the player saw it
    std::uint16_t m_index = 0;
    std::uint8_t m_orderType = 0; // the order's ship type byte
};

} // namespace Server
