#pragma once
// Actions of the project's own over the sample records (SampleRecords.h): one creates a town in
// a world, one changes it, one removes it. They use every kind of record field of the stream
// (ref, new, gone) and borrow type numbers of the table.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "support/ActionQueueDoubles.h"
#include "support/SampleRecords.h"

#include <algorithm>
#include <cstdint>

namespace Samples {

// ref World; new Town; wealth u32; name wstr. Executed at once: it creates a record.
class TownCreate : public Shared::Sv2ClAction {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::TownCreateTown;

    TownCreate() : Shared::Sv2ClAction(kType) {}
    TownCreate(World* world, std::uint32_t wealth, const char* name)
        : Shared::Sv2ClAction(kType), m_world(world), m_town(Core::makeRef<Town>()), m_wealth(wealth)
    {
        m_name.assignUtf8(name);
    }

    bool executeAtOnce() const override { return true; }
    void execute() override
    {
        if (!m_world || !m_town) {
            return;
        }
        m_town->world = m_world;
        m_town->wealth = m_wealth;
        m_town->name = m_name;
        m_world->towns.push_back(m_town);
    }
    void write(Shared::Translation& translation, Shared::ActionWriter& out) const override
    {
        out.ref(translation, m_world.get());
        out.created(translation, *m_town);
        out.u32(m_wealth);
        out.wstr(m_name);
    }
    void read(Shared::Translation& translation, Shared::ActionReader& in) override
    {
        in.ref(translation, m_world);
        in.created(translation, m_town);
        m_wealth = in.u32();
        in.wstr(m_name);
    }

    Town* town() const { return m_town.get(); }

private:
    Core::RefPtr<World> m_world;
    Core::RefPtr<Town> m_town;
    std::uint32_t m_wealth = 0;
    Core::WideString m_name;
};

// ref Town; wealth u32; rating u8.
class TownChange : public Shared::Sv2ClAction {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::TownMapStreetAdd;

    TownChange() : Shared::Sv2ClAction(kType) {}
    TownChange(Town* town, std::uint32_t wealth, std::uint8_t rating)
        : Shared::Sv2ClAction(kType), m_town(town), m_wealth(wealth), m_rating(rating)
    {
    }

    void execute() override
    {
        if (!m_town) {
            return;
        }
        m_town->wealth = m_wealth;
        m_town->rating = m_rating;
    }
    void write(Shared::Translation& translation, Shared::ActionWriter& out) const override
    {
        out.ref(translation, m_town.get());
        out.u32(m_wealth);
        out.u8(m_rating);
    }
    void read(Shared::Translation& translation, Shared::ActionReader& in) override
    {
        in.ref(translation, m_town);
        m_wealth = in.u32();
        m_rating = in.u8();
    }

private:
    Core::RefPtr<Town> m_town;
    std::uint32_t m_wealth = 0;
    std::uint8_t m_rating = 0;
};

// ref World; gone Town.
class TownRemove : public Shared::Sv2ClAction {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::TownMapDecoRemove;

    TownRemove() : Shared::Sv2ClAction(kType) {}
    TownRemove(World* world, Town* town) : Shared::Sv2ClAction(kType), m_world(world), m_town(town) {}

    void execute() override
    {
        if (!m_world || !m_town) {
            return;
        }
        auto& towns = m_world->towns;
        towns.erase(std::remove(towns.begin(), towns.end(), m_town), towns.end());
        if (m_world->capital == m_town) {
            m_world->capital.reset();
        }
        m_town->world.reset();
        m_town->reputations.clear();
    }
    void write(Shared::Translation& translation, Shared::ActionWriter& out) const override
    {
        out.ref(translation, m_world.get());
        out.gone(translation, m_town.get());
    }
    void read(Shared::Translation& translation, Shared::ActionReader& in) override
    {
        in.ref(translation, m_world);
        in.gone(translation, m_town);
    }

private:
    Core::RefPtr<World> m_world;
    Core::RefPtr<Town> m_town;
};

// The client's creators of the three.
template <class Queue>
void addSampleCreators(Queue& queue)
{
    queue.template add<TestSupport::ClientDbUpdate<TownCreate>>();
    queue.template add<TestSupport::ClientDbUpdate<TownChange>>();
    queue.template add<TestSupport::ClientDbUpdate<TownRemove>>();
}

} // namespace Samples
