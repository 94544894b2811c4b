#pragma once
// A player's orders to his convoys: sail to a town or a sea position, follow another convoy,
// rename, repair, hire and dismiss sailors, move sailors between convoys, swap captains, switch
// piracy and watch duty, sail for flotsam, start an expedition and place a convoy in one of the
// player's list slots.
//
// Who may ask: every convoy a request changes must belong to the sender's trader (both convoys
// of a transfer of sailors or a swap of captains); a convoy to be followed may be anyone's. The
// list slots are only the sender's trader's own. A request naming anything else does nothing.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"
#include "core/WideString.h"

#include <cstdint>

namespace Database {
class Convoy;
class Flotsam;
class Hideout;
class Town;
class Trader;
} // namespace Database

namespace Shared {
class ActionReader;
class ActionWriter;
class Translation;
} // namespace Shared

namespace Server {

// The convoy sails for a location (a town or a hideout) or for a sea position. The target is an
// id: 0 is followed by the position; any other id by a kind byte, and for kinds 0 and 1 the id
// names the location. Another kind, or an id naming no location, keeps the convoy where it is.
// A target on land is moved to the nearest navigable water.
class ServerActionPlayerSendConvoy final : public FieldRequest<ServerActionPlayerSendConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerSendConvoy;
    // The kinds of target whose id names a location.
    static constexpr std::uint8_t kLastLocationKind = 1;

    ServerActionPlayerSendConvoy();
    // To a sea position.
    ServerActionPlayerSendConvoy(Database::Convoy* convoy, std::uint16_t x, std::uint16_t y);
    // To a location of the kind.
    ServerActionPlayerSendConvoy(Database::Convoy* convoy, Database::Hideout* location, std::uint8_t kind);
    ~ServerActionPlayerSendConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.custom(self, &writeTarget, &readTarget);
    }

    void execute(Shared::ActionContext& context) override;

private:
    static void writeTarget(const ServerActionPlayerSendConvoy& self, Shared::Translation& translation,
                            Shared::ActionWriter& out);
    static void readTarget(ServerActionPlayerSendConvoy& self, Shared::Translation& translation,
                           Shared::ActionReader& in);

    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Hideout> m_location;
    std::uint32_t m_targetId = 0; // as read; 0 for a sea position
    std::uint8_t m_kind = 0;
    std::uint16_t m_x = 0;
    std::uint16_t m_y = 0;
};

// The convoy follows another convoy at sea, which may be anyone's; a convoy never follows itself.
class ServerActionPlayerFollowConvoy final : public FieldRequest<ServerActionPlayerFollowConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerFollowConvoy;

    ServerActionPlayerFollowConvoy();
    ServerActionPlayerFollowConvoy(Database::Convoy* convoy, Database::Convoy* target);
    ~ServerActionPlayerFollowConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_target);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Convoy> m_target;
};

// The convoy takes the name, in the owner's lowest name slot that no convoy or cart train holds.
class ServerActionPlayerRenameConvoy final : public FieldRequest<ServerActionPlayerRenameConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerRenameConvoy;

    ServerActionPlayerRenameConvoy();
    ServerActionPlayerRenameConvoy(Database::Convoy* convoy, const Core::WideString& name);
    ~ServerActionPlayerRenameConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.zeroByte();
        v.field(self.m_name);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::WideString m_name;
};

// The convoy is repaired in the shipyard of its town. The owner pays at once, whatever his money
// (it may go below 0); every ship is worked on for the convoy's repair days.
class ServerActionPlayerRepairConvoy final : public FieldRequest<ServerActionPlayerRepairConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerRepairConvoy;
    // The trade AI of an idle convoy looks at it again this many steps after the order.
    static constexpr std::uint32_t kTradeAiDelay = 32;

    ServerActionPlayerRepairConvoy();
    explicit ServerActionPlayerRepairConvoy(Database::Convoy* convoy);
    ~ServerActionPlayerRepairConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
};

// The convoy hires sailors in its town (at most what the town offers the owner, what its market
// has and what its ships have room for) or dismisses them there (not a convoy guarding a town).
class ServerActionPlayerSailorsConvoy final : public FieldRequest<ServerActionPlayerSailorsConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerSailorsConvoy;

    ServerActionPlayerSailorsConvoy();
    ServerActionPlayerSailorsConvoy(Database::Convoy* convoy, std::uint32_t count, bool hire);
    ~ServerActionPlayerSailorsConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.field(self.m_count);
        v.strictBool(self.m_hire);
    }

    void execute(Shared::ActionContext& context) override;

private:
    void hire(Database::Convoy& convoy, Database::Town& town);
    void dismiss(Database::Convoy& convoy, Database::Town& town);

    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint32_t m_count = 0;
    bool m_hire = false;
};

// Sailors move between two convoys of the owner lying in one place, as many as the target's
// ships have room for.
class ServerActionPlayerTransferSailors final : public FieldRequest<ServerActionPlayerTransferSailors> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTransferSailors;

    ServerActionPlayerTransferSailors();
    ServerActionPlayerTransferSailors(Database::Convoy* source, Database::Convoy* target, std::uint32_t count);
    ~ServerActionPlayerTransferSailors() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_source);
        v.ref(self.m_target);
        v.field(self.m_count);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_source;
    Core::RefPtr<Database::Convoy> m_target;
    std::uint32_t m_count = 0;
};

// Two convoys of the owner lying in one place exchange their captains.
class ServerActionPlayerSwapCaptains final : public FieldRequest<ServerActionPlayerSwapCaptains> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerSwapCaptains;

    ServerActionPlayerSwapCaptains();
    ServerActionPlayerSwapCaptains(Database::Convoy* first, Database::Convoy* second);
    ~ServerActionPlayerSwapCaptains() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_first);
        v.ref(self.m_second);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_first;
    Core::RefPtr<Database::Convoy> m_second;
};

// The convoy's piracy flag: switched on only outside a port with an armed ship, off always. A
// convoy under way to a town then blockades it on arrival.
class ServerActionPlayerPirateConvoy final : public FieldRequest<ServerActionPlayerPirateConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerPirateConvoy;

    ServerActionPlayerPirateConvoy();
    ServerActionPlayerPirateConvoy(Database::Convoy* convoy, bool on);
    ~ServerActionPlayerPirateConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.strictBool(self.m_on);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    bool m_on = false;
};

// The convoy's watch duty at sea: an armed convoy without an order, on its trade route or
// following another stops and keeps watch; switching off ends the duty.
class ServerActionPlayerWatchConvoy final : public FieldRequest<ServerActionPlayerWatchConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerWatchConvoy;

    ServerActionPlayerWatchConvoy();
    ServerActionPlayerWatchConvoy(Database::Convoy* convoy, bool on);
    ~ServerActionPlayerWatchConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.strictBool(self.m_on);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    bool m_on = false;
};

// The convoy sails for flotsam on the sea map.
class ServerActionPlayerFlotsamConvoy final : public FieldRequest<ServerActionPlayerFlotsamConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerFlotsamConvoy;

    ServerActionPlayerFlotsamConvoy();
    ServerActionPlayerFlotsamConvoy(Database::Convoy* convoy, Database::Flotsam* flotsam);
    ~ServerActionPlayerFlotsamConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_flotsam);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Flotsam> m_flotsam;
};

// The convoy sets out on an expedition: it sails for a random cell of the map's western edge
// within the rules' expedition band, and keeps the position and town it is to explore for.
class ServerActionPlayerExpeditionConvoy final : public FieldRequest<ServerActionPlayerExpeditionConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerExpeditionConvoy;

    ServerActionPlayerExpeditionConvoy();
    ServerActionPlayerExpeditionConvoy(Database::Convoy* convoy, Database::Town* town, std::uint16_t x,
                                       std::uint16_t y);
    ~ServerActionPlayerExpeditionConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_town);
        v.field(self.m_x, self.m_y);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
    std::uint16_t m_x = 0;
    std::uint16_t m_y = 0;
};

// One of the player's convoy list slots takes the convoy (none clears it).
class ServerActionPlayerConvoyToSlot final : public FieldRequest<ServerActionPlayerConvoyToSlot> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerConvoyToSlot;

    ServerActionPlayerConvoyToSlot();
    ServerActionPlayerConvoyToSlot(Database::Trader* trader, Database::Convoy* convoy, std::uint8_t slot);
    ~ServerActionPlayerConvoyToSlot() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_convoy);
        v.field(self.m_slot);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint8_t m_slot = 0;
};

namespace DbAccess {

// The expedition target a convoy keeps: the position it is to explore, x in the high half.
std::uint32_t packExpeditionTarget(std::uint16_t x, std::uint16_t y);
// The sea position of a convoy's expedition target; none (false) while it keeps none.
bool expeditionTargetOf(const Database::Convoy& convoy, std::uint16_t& x, std::uint16_t& y);

} // namespace DbAccess

} // namespace Server
