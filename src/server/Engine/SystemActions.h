#pragma once
// The actions that carry the server's own state to the clients rather than single records:
// the whole world, whether the game runs, its speed, which client plays which trader, the world
// step, a saved game and a failed load.
#include "core/RefPtr.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Server {

class ServerData;

// The whole world for clients that have none: the world and every record it references in the
// save form, taken when the action is applied, so later actions apply on top of it.
class ServerActionSyncWorld : public Shared::FieldAction<ServerActionSyncWorld> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SyncWorld;
    static constexpr std::uint32_t kEndMarker = 0xBADEAFFE;

    ServerActionSyncWorld() = default;
    explicit ServerActionSyncWorld(Database::World* world) : m_world(world) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.template list<std::int32_t>(self.m_blob);
        v.field(self.m_endMarker);
    }

    void execute(Shared::ActionContext& context) override;
    const std::vector<std::uint8_t>& blob() const { return m_blob; }
    std::uint32_t endMarker() const { return m_endMarker; }

private:
    Core::RefPtr<Database::World> m_world;
    std::vector<std::uint8_t> m_blob;
    std::uint32_t m_endMarker = kEndMarker;
};

// The citizens and satisfaction of every town whose figures changed, as a list ending in the
// town index 255. Taken when the action is applied, which clears the change bits it sends.
class ServerActionSyncWorldCitizen final : public Shared::FieldAction<ServerActionSyncWorldCitizen> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SyncWorldCitizen;
    static constexpr std::uint8_t kEnd = 255;

    struct Figures {
        std::uint8_t town = kEnd;
        std::uint32_t citizens = 0;
        std::uint8_t satisfaction = 0;
        friend bool operator==(const Figures&, const Figures&) = default;
    };

    explicit ServerActionSyncWorldCitizen(Database::World* world = nullptr) : m_world(world) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_worldId);
        if constexpr (V::kReads) {
            // The towns run until the index that ends them.
            self.m_figures.clear();
            for (Figures figures;;) {
                v.field(figures.town);
                if (figures.town == kEnd || v.in().failed()) {
                    break;
                }
                v.field(figures.citizens, figures.satisfaction);
                self.m_figures.push_back(figures);
            }
        } else {
            for (const Figures& figures : self.m_figures) {
                v.field(figures.town, figures.citizens, figures.satisfaction);
            }
            v.field(self.m_end);
        }
    }

    void execute(Shared::ActionContext& context) override;

    std::uint32_t worldId() const { return m_worldId; }
    const std::vector<Figures>& figures() const { return m_figures; }

private:
    Core::RefPtr<Database::World> m_world;
    std::uint32_t m_worldId = 0; // 0 without a world
    std::vector<Figures> m_figures;
    std::uint8_t m_end = kEnd;
};

// The worker maximum of each of an office's five business slots. Taken when the action is
// applied, which clears the change bits it sends.
class ServerActionSyncWorldProduction final : public Shared::FieldAction<ServerActionSyncWorldProduction> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SyncWorldProduction;

    explicit ServerActionSyncWorldProduction(Database::Office* office = nullptr) : m_office(office) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_officeId);
        if (self.m_officeId > 0) {
            v.field(self.m_slots[0], self.m_slots[1], self.m_slots[2], self.m_slots[3], self.m_slots[4]);
        }
    }

    void execute(Shared::ActionContext& context) override;

    std::int32_t officeId() const { return m_officeId; }
    const std::array<std::uint16_t, 5>& slots() const { return m_slots; }

private:
    Core::RefPtr<Database::Office> m_office;
    std::int32_t m_officeId = 0; // 0 without an office or its id
    std::array<std::uint16_t, 5> m_slots{};
};

// Changes the server's pause reasons; the clients learn only whether the game runs, from the
// action it queues.
class ServerActionSystemPause final : public Shared::FieldAction<ServerActionSystemPause> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemPauseNoAction;

    ServerActionSystemPause() = default;
    // The bits are set with `set`, else cleared.
    ServerActionSystemPause(std::uint32_t bits, ServerData& server, bool set)
        : m_server(&server), m_set(set ? bits : 0), m_clear(set ? 0 : bits)
    {
    }
    ServerActionSystemPause(ServerData& server, std::uint32_t setBits, std::uint32_t clearBits)
        : m_server(&server), m_set(setBits), m_clear(clearBits)
    {
    }

    template <class Self, class V>
    static void fields(Self&, V&)
    {
    }

    void execute(Shared::ActionContext& context) override;

private:
    ServerData* m_server = nullptr;
    std::uint32_t m_set = 0;
    std::uint32_t m_clear = 0;
};

class ServerActionSystemPauseSend : public Shared::FieldAction<ServerActionSystemPauseSend> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemPause;

    ServerActionSystemPauseSend() = default;
    explicit ServerActionSystemPauseSend(bool paused) : m_paused(paused) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_paused);
    }

    void execute(Shared::ActionContext&) override {}
    bool paused() const { return m_paused; }

private:
    bool m_paused = false;
};

// The game speed: in force on the server the moment it is queued.
class ServerActionSystemSpeed final : public Shared::FieldAction<ServerActionSystemSpeed> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemSpeed;
    static constexpr bool kExecuteAtOnce = true;

    ServerActionSystemSpeed() = default;
    ServerActionSystemSpeed(ServerData& server, std::int32_t speed) : m_server(&server), m_speed(speed) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.template as<std::uint8_t>(self.m_speed);
    }

    void execute(Shared::ActionContext& context) override;
    std::int32_t speed() const { return m_speed; }

private:
    ServerData* m_server = nullptr;
    std::int32_t m_speed = 0;
};

// Which trader a client slot plays. The trader goes by the id it has when the action is applied:
// one the Translation does not know (or none) as FF FF FF FF, never mapped here.
class ServerActionSystemLink final : public Shared::FieldAction<ServerActionSystemLink> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemLink;
    static constexpr std::uint32_t kUnknownTrader = 0xFFFFFFFF;

    ServerActionSystemLink() = default;
    ServerActionSystemLink(ServerData& server, Database::Trader* trader, std::uint8_t slot)
        : m_server(&server), m_trader(trader), m_slot(slot)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_traderId, self.m_slot);
    }

    void execute(Shared::ActionContext& context) override;
    std::uint32_t traderId() const { return m_traderId; }

private:
    ServerData* m_server = nullptr;
    Core::RefPtr<Database::Trader> m_trader;
    std::uint32_t m_traderId = kUnknownTrader;
    std::uint8_t m_slot = 0;
};

// The end of the running game: the server lets its world go; the clients end theirs.
class ServerActionGameEnd final : public Shared::FieldAction<ServerActionGameEnd> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::GameEnd;

    ServerActionGameEnd() = default;
    explicit ServerActionGameEnd(ServerData& server) : m_server(&server) {}

    template <class Self, class V>
    static void fields(Self&, V&)
    {
    }

    void execute(Shared::ActionContext& context) override;

private:
    ServerData* m_server = nullptr;
};

// The world step, with every step. It takes its place in the stream the moment it is queued, as
// the step's moves begin: what applied before them comes before it, what they and the new time
// bring about after it, so a client applying the stream in order moves its copies and applies
// each action where the server did.
class ServerActionSystemTime : public Shared::FieldAction<ServerActionSystemTime> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemTime;
    static constexpr bool kExecuteAtOnce = true;

    ServerActionSystemTime() = default;
    explicit ServerActionSystemTime(std::uint32_t step) : m_step(step) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_step);
    }

    void execute(Shared::ActionContext&) override {}
    std::uint32_t step() const { return m_step; }

private:
    std::uint32_t m_step = 0;
};

// A saved game for the client that asked for it (it goes to that client's slot only).
class ServerActionSystemSaved final : public Shared::FieldAction<ServerActionSystemSaved> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemSaved;

    ServerActionSystemSaved() = default;
    ServerActionSystemSaved(std::vector<std::uint8_t> bytes, std::uint32_t playedSeconds, std::uint8_t flag,
                            std::uint8_t slot)
        : m_bytes(std::move(bytes)), m_playedSeconds(playedSeconds), m_flag(flag), m_slot(slot)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.template list<std::int32_t>(self.m_bytes);
        v.field(self.m_playedSeconds, self.m_flag);
    }

    void execute(Shared::ActionContext&) override {}
    std::uint8_t slot() const { return m_slot; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_playedSeconds = 0;
    std::uint8_t m_flag = 0;
    std::uint8_t m_slot = 0; // the client it goes to, not written
};

// A load that failed.
class ServerActionSystemFailure final : public Shared::FieldAction<ServerActionSystemFailure> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemFailure;

    template <class Self, class V>
    static void fields(Self&, V&)
    {
    }

    void execute(Shared::ActionContext&) override {}
};

} // namespace Server
