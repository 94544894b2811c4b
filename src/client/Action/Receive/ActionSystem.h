#pragma once
// The server's word on the client's own state: whether the game runs, its speed, which trader
// plays in which slot, the world step, a saved game to write and a load that failed. None of
// them changes a record through the shared actions; each acts on the client directly.
#include "client/Action/Receive/ClientSide.h"
#include "core/RefPtr.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>
#include <vector>

namespace Client {

class ClientData;

// A system action as the client receives it: read by its field list, never written again,
// holding the client (not counted).
template <class Self>
class SystemAction : public Shared::FieldAction<Self> {
public:
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}

    ClientData* client() const { return m_client; }

protected:
    explicit SystemAction(ClientData* client) : m_client(client) {}

private:
    ClientData* m_client;
};

// The server's own pause request: the server carries it out itself, so it reaches the client
// without fields and the client does nothing.
class ActionSystemPauseNOACTION final : public SystemAction<ActionSystemPauseNOACTION> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemPauseNoAction;
    static constexpr ReceiveContext kContext = ReceiveContext::None;

    explicit ActionSystemPauseNOACTION(ClientData* client) : SystemAction(client) {}

    template <class Self, class V>
    static void fields(Self&, V&)
    {
    }

    void execute(Shared::ActionContext&) override {}
};

// The game stopped or runs again: the client simulation follows, and every listener learns it
// from the message posted.
class ActionSystemPause final : public SystemAction<ActionSystemPause> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemPause;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;
    // Where the report of the change names itself.
    static constexpr const char* kSourceFile = ".\\Action\\Receive\\ActionSystem.cpp";
    static constexpr int kSourceLine = 48;

    explicit ActionSystemPause(ClientData* client) : SystemAction(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_paused);
    }

    void execute(Shared::ActionContext& context) override;
    bool paused() const { return m_paused; }

private:
    bool m_paused = true;
};

// The game speed: an index of the speed table the client simulation's clock takes.
class ActionSystemSpeed final : public SystemAction<ActionSystemSpeed> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemSpeed;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;
    static constexpr std::int32_t kHighestSpeed = 10;

    explicit ActionSystemSpeed(ClientData* client);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.template as<std::uint8_t>(self.m_speed);
    }

    void execute(Shared::ActionContext& context) override;
    std::int32_t speed() const { return m_speed; }

private:
    std::int32_t m_speed;
};

// Which trader plays in a player slot; for the local slot the trader becomes the local player.
class ActionSystemLink final : public SystemAction<ActionSystemLink> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemLink;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSystemLink(ClientData* client) : SystemAction(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.field(self.m_slot);
    }

    void execute(Shared::ActionContext& context) override;
    Database::Trader* trader() const { return m_trader.get(); }
    std::uint8_t slot() const { return m_slot; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::uint8_t m_slot = 0;
};

// The world step the server reached.
class ActionSystemTime final : public SystemAction<ActionSystemTime> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemTime;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSystemTime(ClientData* client) : SystemAction(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_step);
    }

    void execute(Shared::ActionContext& context) override;
    std::uint32_t step() const { return m_step; }

private:
    std::uint32_t m_step = 0;
};

// The serialised game the server saved at the client's request (or for the autosave): the
// client writes it into a save file whose name its game proxy chooses, never the server. A
// joined game's client writes only the answer to a save request of its own, never an autosave.
class ActionSystemSaved final : public SystemAction<ActionSystemSaved> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemSaved;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;
    static constexpr const char* kDefaultAutosaveName = "vlauto";

    explicit ActionSystemSaved(ClientData* client) : SystemAction(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.template list<std::uint32_t>(self.m_bytes);
        v.field(self.m_playTime, self.m_autosave);
    }

    void execute(Shared::ActionContext& context) override;

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::uint32_t playTime() const { return m_playTime; }
    bool autosave() const { return m_autosave; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_playTime = 0; // seconds
    bool m_autosave = false;
};

// The game the client asked the server to load could not be loaded: back to the front end.
class ActionSystemFailure final : public SystemAction<ActionSystemFailure> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SystemFailure;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSystemFailure(ClientData* client) : SystemAction(client) {}

    template <class Self, class V>
    static void fields(Self&, V&)
    {
    }

    void execute(Shared::ActionContext& context) override;
};

} // namespace Client
