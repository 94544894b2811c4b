#pragma once
// The orders to convoys: sailing to a place, following another convoy, names, repairs, sailors,
// captains, the pirate and watch modes, flotsam, expeditions and the player's convoy slots.
#include "client/Action/Send/SendAction.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

// A sea-map cell as the requests carry it: x in the low half, y in the high half.
struct SeaMapPoint {
    std::uint16_t x = 0;
    std::uint16_t y = 0;

    static SeaMapPoint unpack(std::uint32_t packed)
    {
        return {static_cast<std::uint16_t>(packed & 0xFFFF), static_cast<std::uint16_t>(packed >> 16)};
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.x, self.y);
    }
};

// The convoy sails to a town or hideout, or to a point of the open sea.
class ActionPlayerSendConvoy final : public SendAction<ActionPlayerSendConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerSendConvoy;

    ActionPlayerSendConvoy(Database::Convoy* convoy, Database::Hideout* target)
        : m_convoy(convoy), m_target(target), m_isTown(target != nullptr && target->isTown())
    {
    }
    ActionPlayerSendConvoy(Database::Convoy* convoy, std::uint32_t packedPoint)
        : m_convoy(convoy), m_point(SeaMapPoint::unpack(packedPoint))
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        if (self.m_target) {
            v.id(self.m_target);
            v.field(self.m_isTown);
        } else {
            v.template as<std::uint32_t>(0);
            v.field(self.m_point);
        }
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Hideout> m_target;
    bool m_isTown = false;
    SeaMapPoint m_point;
};

class ActionPlayerFollowConvoy final : public SendAction<ActionPlayerFollowConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerFollowConvoy;

    ActionPlayerFollowConvoy(Database::Convoy* convoy, Database::Convoy* followed)
        : m_convoy(convoy), m_followed(followed)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_convoy);
        mappedId(v, self.m_followed);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Convoy> m_followed;
};

class ActionPlayerRenameConvoy final : public SendAction<ActionPlayerRenameConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerRenameConvoy;

    ActionPlayerRenameConvoy(Database::Convoy* convoy, const Core::WideString& name)
        : m_convoy(convoy), m_name(requestText(name))
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        archiveText(v, self.m_name);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::WideString m_name;
};

class ActionPlayerRepairConvoy final : public SendAction<ActionPlayerRepairConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerRepairConvoy;

    explicit ActionPlayerRepairConvoy(Database::Convoy* convoy) : m_convoy(convoy) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_convoy);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
};

// Hires (or with hire false dismisses) sailors.
class ActionPlayerSailorsConvoy final : public SendAction<ActionPlayerSailorsConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerSailorsConvoy;

    ActionPlayerSailorsConvoy(Database::Convoy* convoy, std::uint32_t sailors, bool hire)
        : m_convoy(convoy), m_sailors(sailors), m_hire(hire)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_convoy);
        v.field(self.m_sailors, self.m_hire);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint32_t m_sailors;
    bool m_hire;
};

class ActionPlayerConvoyTransferSailors final : public SendAction<ActionPlayerConvoyTransferSailors> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTransferSailors;
    // Every transfer moves this many sailors.
    static constexpr std::uint32_t kSailors = 4;

    ActionPlayerConvoyTransferSailors(Database::Convoy* from, Database::Convoy* to) : m_from(from), m_to(to) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_from);
        v.id(self.m_to);
        v.field(kSailors);
    }

private:
    Core::RefPtr<Database::Convoy> m_from;
    Core::RefPtr<Database::Convoy> m_to;
};

class ActionPlayerConvoySwapCaptains final : public SendAction<ActionPlayerConvoySwapCaptains> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerSwapCaptains;

    ActionPlayerConvoySwapCaptains(Database::Convoy* first, Database::Convoy* second) : m_first(first), m_second(second)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_first);
        v.id(self.m_second);
    }

private:
    Core::RefPtr<Database::Convoy> m_first;
    Core::RefPtr<Database::Convoy> m_second;
};

class ActionPlayerPirateConvoy final : public SendAction<ActionPlayerPirateConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerPirateConvoy;

    ActionPlayerPirateConvoy(Database::Convoy* convoy, bool on) : m_convoy(convoy), m_on(on) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_convoy);
        v.field(self.m_on);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    bool m_on;
};

class ActionPlayerWatchConvoy final : public SendAction<ActionPlayerWatchConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerWatchConvoy;

    ActionPlayerWatchConvoy(Database::Convoy* convoy, bool on) : m_convoy(convoy), m_on(on) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_convoy);
        v.field(self.m_on);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    bool m_on;
};

// The convoy sails to a flotsam.
class ActionPlayerFlotsamConvoy final : public SendAction<ActionPlayerFlotsamConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerFlotsamConvoy;

    ActionPlayerFlotsamConvoy(Database::Convoy* convoy, Database::Flotsam* flotsam)
        : m_convoy(convoy), m_flotsam(flotsam)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_convoy);
        mappedId(v, self.m_flotsam);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Flotsam> m_flotsam;
};

// The convoy sets out on an expedition from a town to a point of the sea map.
class ActionPlayerSendConvoyExpedition final : public SendAction<ActionPlayerSendConvoyExpedition> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerExpeditionConvoy;

    ActionPlayerSendConvoyExpedition(Database::Convoy* convoy, Database::Town* target, std::uint32_t packedPoint)
        : m_convoy(convoy), m_target(target), m_point(SeaMapPoint::unpack(packedPoint))
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        v.id(self.m_target);
        v.field(self.m_point);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_target;
    SeaMapPoint m_point;
};

// The convoy takes one of the player's convoy slots; none empties the slot.
class ActionPlayerConvoyToSlot final : public SendAction<ActionPlayerConvoyToSlot> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerConvoyToSlot;

    ActionPlayerConvoyToSlot(Database::Trader* player, Database::Convoy* convoy, std::uint8_t slot)
        : m_player(player), m_convoy(convoy), m_slot(slot)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_convoy);
        v.field(self.m_slot);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint8_t m_slot;
};

} // namespace Client
