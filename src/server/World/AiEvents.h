#pragma once
// The events that drive the computer's planning for one record: a town's road planning, a
// convoy's trading and a land trek's trading. Each keeps its due step and holds its record; the
// road planning and the trek's trading also keep a flag in their record while they exist, which
// is saved with the world and tells the loader to build the event again.
#include "core/RefPtr.h"
#include "server/Engine/Event.h"

#include <cstdint>

namespace Database {
class Convoy;
class Town;
class Trek;
} // namespace Database

namespace Server {

class EventConvoyTradeAi;
class EventTownRoads;
class EventTrekAi;

// The work of each event: returns the next due step, or 0 when the event has finished.
std::uint32_t runTownRoads(ServerData& server, EventTownRoads& event);
std::uint32_t runConvoyTradeAi(ServerData& server, EventConvoyTradeAi& event);
std::uint32_t runTrekAi(ServerData& server, EventTrekAi& event);

class EventTownRoads final : public Event {
public:
    static constexpr std::uint32_t kKind = 25;
    // In the town's flag word while the event exists; raising or clearing it marks the town's
    // flag-word change bit.
    static constexpr std::uint32_t kTownFlag = 0x8;
    // The start of the day taken for a town without a world.
    static constexpr std::uint32_t kNoWorldDay = 2147483392;

    // Due at the town's planning step (planningStep).
    explicit EventTownRoads(Database::Town* town);
    EventTownRoads(Database::Town* town, std::uint32_t due);
    ~EventTownRoads() override;

    // The town's road planning comes at a fixed step of the day: 65 plus the town's index byte
    // read with its bits in reverse order (so that neighbouring indices plan half a day apart),
    // after the start of the current day; a day later when the current step is at or past it.
    static std::uint32_t planningStep(const Database::Town& town);

    std::uint32_t kind() const override { return kKind; }
    std::uint32_t dueStep() const override { return m_due; }
    std::uint32_t execute(ServerData& server) override;
    void setDueStep(std::uint32_t step) override { m_due = step; }

    Database::Town* town() const { return m_town.get(); }

private:
    Core::RefPtr<Database::Town> m_town;
    std::uint32_t m_due;
};

class EventConvoyTradeAi final : public Event {
public:
    static constexpr std::uint32_t kKind = 26;

    EventConvoyTradeAi(Database::Convoy* convoy, std::uint32_t due);
    ~EventConvoyTradeAi() override;

    std::uint32_t kind() const override { return kKind; }
    std::uint32_t dueStep() const override { return m_due; }
    std::uint32_t execute(ServerData& server) override;
    void setDueStep(std::uint32_t step) override { m_due = step; }

    Database::Convoy* convoy() const { return m_convoy.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint32_t m_due;
};

class EventTrekAi final : public Event {
public:
    static constexpr std::uint32_t kKind = 44;
    // The trek's Database::Trek::kFlagAiActive is set while the event exists.

    EventTrekAi(Database::Trek* trek, std::uint32_t due);
    ~EventTrekAi() override;

    std::uint32_t kind() const override { return kKind; }
    std::uint32_t dueStep() const override { return m_due; }
    std::uint32_t execute(ServerData& server) override;
    void setDueStep(std::uint32_t step) override { m_due = step; }

    Database::Trek* trek() const { return m_trek.get(); }

private:
    Core::RefPtr<Database::Trek> m_trek;
    std::uint32_t m_due;
};

} // namespace Server
