#pragma once
// The send actions that only tell the clients something: a user message, a video, a mission's
// dialog or update, a rival's move, the end of a scenario. They change nothing on the server;
// every record they name is held until the action is written.
#include "core/RefPtr.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Players/UserMessages.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Database {
class World;
}

namespace Server {

// A notification for the clients: nothing to apply on the server, and queued like the actions
// that wait for the flush (no kExecuteAtOnce).
template <class Self>
class ServerMessageAction : public Shared::FieldAction<Self> {
public:
    void execute(Shared::ActionContext&) override {}
};

// A building of the trader's was upgraded.
class ServerActionMessageBuildingUpgraded final : public ServerMessageAction<ServerActionMessageBuildingUpgraded> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageBuildingUpgrade;

    ServerActionMessageBuildingUpgraded() = default;
    ServerActionMessageBuildingUpgraded(Database::Trader* trader, Database::Building* building)
        : m_trader(trader), m_building(building)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_building);
    }

    Database::Trader* trader() const { return m_trader.get(); }
    Database::Building* building() const { return m_building.get(); }

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Building> m_building;
};

// A mission's dialog to show.
class ServerActionMessageMissionDialog final : public ServerMessageAction<ServerActionMessageMissionDialog> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageMissionDialog;

    ServerActionMessageMissionDialog() = default;
    ServerActionMessageMissionDialog(Database::Mission* mission, std::uint32_t dialog)
        : m_mission(mission), m_dialog(dialog)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_mission);
        v.field(self.m_dialog);
    }

    Database::Mission* mission() const { return m_mission.get(); }
    std::uint32_t dialog() const { return m_dialog; }

private:
    Core::RefPtr<Database::Mission> m_mission;
    std::uint32_t m_dialog = 0;
};

// A user message of a kind (UserMessages.h) to the trader's player.
class ServerActionMessageUserMessage final : public ServerMessageAction<ServerActionMessageUserMessage> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageUserMessage;

    ServerActionMessageUserMessage() = default;
    ServerActionMessageUserMessage(Database::Trader* trader, std::uint8_t second, UserMessage kind, std::uint8_t first,
                                   std::int32_t value)
        : m_trader(trader), m_kind(kind), m_first(first), m_second(second), m_value(value)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.field(self.m_kind, self.m_first, self.m_second, self.m_value);
    }

    Database::Trader* trader() const { return m_trader.get(); }
    UserMessage kind() const { return m_kind; }
    std::uint8_t first() const { return m_first; }
    std::uint8_t second() const { return m_second; }
    std::int32_t value() const { return m_value; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    UserMessage m_kind = UserMessage::ReputationUp;
    std::uint8_t m_first = 0;
    std::uint8_t m_second = 0;
    std::int32_t m_value = 0;
};

// A video for the trader's player; without a trader (written as 0) every player's client plays it.
class ServerActionMessageVideo final : public ServerMessageAction<ServerActionMessageVideo> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageVideo;

    ServerActionMessageVideo() = default;
    ServerActionMessageVideo(Database::Trader* trader, Video video, std::uint32_t parameter)
        : m_trader(trader), m_video(video), m_parameter(parameter)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.field(self.m_video, self.m_parameter);
    }

    Database::Trader* trader() const { return m_trader.get(); }
    Video video() const { return m_video; }
    std::uint32_t parameter() const { return m_parameter; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    Video m_video = Video::PirateNewShips;
    std::uint32_t m_parameter = 0;
};

// A rival trader's move against a town.
class ServerActionMessageRival final : public ServerMessageAction<ServerActionMessageRival> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageRival;

    ServerActionMessageRival() = default;
    ServerActionMessageRival(Database::Trader* rival, Database::Town* town, std::int32_t value, std::uint8_t kind)
        : m_rival(rival), m_town(town), m_value(value), m_kind(kind)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_rival);
        v.ref(self.m_town);
        v.field(self.m_value, self.m_kind);
    }

    Database::Trader* rival() const { return m_rival.get(); }
    Database::Town* town() const { return m_town.get(); }
    std::int32_t value() const { return m_value; }
    std::uint8_t kind() const { return m_kind; }

private:
    Core::RefPtr<Database::Trader> m_rival;
    Core::RefPtr<Database::Town> m_town;
    std::int32_t m_value = 0;
    std::uint8_t m_kind = 0;
};

// The sea-battle ship selection could not be made.
class ServerActionMessageSelectionFailed final : public ServerMessageAction<ServerActionMessageSelectionFailed> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageSelectionFailed;

    ServerActionMessageSelectionFailed() = default;
    ServerActionMessageSelectionFailed(std::uint8_t first, std::uint8_t second) : m_first(first), m_second(second) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_first, self.m_second);
    }

    std::uint8_t first() const { return m_first; }
    std::uint8_t second() const { return m_second; }

private:
    std::uint8_t m_first = 0;
    std::uint8_t m_second = 0;
};

// The scenario of the world has ended with a score; the scenario is the world's campaign stage,
// taken when the action is made (0 without a world).
class ServerActionMessageScenarioEnd final : public ServerMessageAction<ServerActionMessageScenarioEnd> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageScenarioEnds;

    ServerActionMessageScenarioEnd() = default;
    ServerActionMessageScenarioEnd(const Database::World* world, std::int32_t score);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_scenario, self.m_score);
    }

    std::uint8_t scenario() const { return m_scenario; }
    std::int32_t score() const { return m_score; }

private:
    std::uint8_t m_scenario = 0;
    std::int32_t m_score = 0;
};

// The sea map changed under the clients' feet (a highway opened): they load it again.
class ServerActionMessageSeaMapUpdate final : public ServerMessageAction<ServerActionMessageSeaMapUpdate> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageSeaMapUpdate;

    template <class Self, class V>
    static void fields(Self&, V&)
    {
    }
};

// A mission's state changed: its clients show it anew.
class ServerActionSv2ClMissionUpdate final : public ServerMessageAction<ServerActionSv2ClMissionUpdate> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MissionUpdate;

    ServerActionSv2ClMissionUpdate() = default;
    explicit ServerActionSv2ClMissionUpdate(Database::Mission* mission) : m_mission(mission) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_mission);
    }

    Database::Mission* mission() const { return m_mission.get(); }

private:
    Core::RefPtr<Database::Mission> m_mission;
};

// A user message to the trader's player (the argument order is the message action's).
void sendUserMessage(RuleContext& context, Database::Trader* trader, std::uint8_t second, UserMessage kind,
                     std::uint8_t first, std::int32_t value);
// A video for the trader's player; without a trader, for every player.
void sendVideo(RuleContext& context, Database::Trader* trader, Video video, std::uint32_t parameter);

} // namespace Server
