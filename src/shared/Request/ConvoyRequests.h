#pragma once
// A player's orders to his convoys.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// The convoy sails for a location (a town or a hideout) or for a sea position. A target id of 0
// is followed by the position; any other id by a kind byte, and for the location kinds the id
// names the location. Another kind, or an id naming no location, leaves the convoy's target cell
// where the convoy is.
struct PlayerSendConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerSendConvoy;
    // The location kinds the client sends.
    static constexpr std::uint8_t kHideout = 0;
    static constexpr std::uint8_t kTown = 1;

    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Hideout> location{}; // written as the target id; none for a position
    std::uint32_t targetId = 0;                 // as read; 0 for a sea position
    std::uint8_t kind = 0;                      // with a target id only
    std::uint16_t x = 0;                        // sea-map cell, with a target id of 0 only
    std::uint16_t y = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.convoy);
        if constexpr (V::kReads) {
            v.field(self.targetId);
        } else if (self.location) {
            v.id(self.location);
        } else {
            v.field(self.targetId);
        }
        if (!self.location && self.targetId == 0) {
            v.field(self.x, self.y);
            return;
        }
        v.field(self.kind);
        // The id is looked up only for a location kind: under another kind it may name anything.
        if constexpr (V::kReads) {
            if (self.kind <= kTown) {
                v.in().refUnder(v.translation(), self.targetId, self.location);
            }
        }
    }
};

// The convoy follows another convoy at sea, which may be anyone's.
struct PlayerFollowConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerFollowConvoy;

    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Convoy> target{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.convoy);
        mappedId(v, self.target);
    }
};

// The convoy takes a new name.
struct PlayerRenameConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerRenameConvoy;

    Core::RefPtr<Database::Convoy> convoy{};
    Core::WideString name{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.convoy);
        archiveText(v, self.name);
    }
};

// The convoy is repaired in the shipyard of the town it lies in.
struct PlayerRepairConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerRepairConvoy;

    Core::RefPtr<Database::Convoy> convoy{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.convoy);
    }
};

// The convoy hires sailors in its town, or without hire dismisses them there.
struct PlayerSailorsConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerSailorsConvoy;

    Core::RefPtr<Database::Convoy> convoy{};
    std::uint32_t count = 0; // whole sailors
    bool hire = false;       // only 1 hires

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.convoy);
        v.field(self.count);
        v.strictBool(self.hire);
    }
};

// Sailors move from one convoy to another lying in the same place.
struct PlayerTransferSailorsRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTransferSailors;

    Core::RefPtr<Database::Convoy> source{};
    Core::RefPtr<Database::Convoy> target{};
    std::uint32_t count = 0; // whole sailors

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.source);
        v.id(self.target);
        v.field(self.count);
    }
};

// Two convoys lying in the same place exchange their captains.
struct PlayerSwapCaptainsRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerSwapCaptains;

    Core::RefPtr<Database::Convoy> first{};
    Core::RefPtr<Database::Convoy> second{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.first);
        v.id(self.second);
    }
};

// A duty of the convoy switched on or off: piracy (22) or the watch at sea (23).
struct ConvoySwitchLayout {
    Core::RefPtr<Database::Convoy> convoy{};
    bool on = false; // only 1 switches on

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.convoy);
        v.strictBool(self.on);
    }
};
using PlayerPirateConvoyRequest = NumberedRequest<Cl2SvActionType::PlayerPirateConvoy, ConvoySwitchLayout>;
using PlayerWatchConvoyRequest = NumberedRequest<Cl2SvActionType::PlayerWatchConvoy, ConvoySwitchLayout>;

// The convoy sails for flotsam on the sea map.
struct PlayerFlotsamConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerFlotsamConvoy;

    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Flotsam> flotsam{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.convoy);
        mappedId(v, self.flotsam);
    }
};

// The convoy sets out on an expedition to explore a sea position for a town.
struct PlayerExpeditionConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerExpeditionConvoy;

    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Town> town{};
    std::uint16_t x = 0; // sea-map cell to explore
    std::uint16_t y = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.convoy);
        v.id(self.town);
        v.field(self.x, self.y);
    }
};

// One of the player's convoy list slots takes the convoy; none empties the slot.
struct PlayerConvoyToSlotRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerConvoyToSlot;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Convoy> convoy{};
    std::uint8_t slot = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.convoy);
        v.field(self.slot);
    }
};

} // namespace Shared
