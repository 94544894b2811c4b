/*
 * Gives tests a small cycle of creating, changing and removing a town through actions. Each action
 * names its members in fields, for a visitor to walk, and applies them to the records in execute,
 * which does nothing when a record it needs is null. addSampleCreators adds a client update for
 * each action to a queue.
 */
#pragma once
// Actions of the project's own over the sample records (SampleRecords.h): one creates a town in
// a world, one changes it, one removes it. They use every kind of record field of the stream
// (ref, new, gone) and borrow type numbers of the table.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "shared/DbAction/FieldAction.h"
#include "support/ActionQueueDoubles.h"
#include "support/SampleRecords.h"

#include <algorithm>
#include <cstdint>

namespace Samples {

// Executed at once: it creates a record.
class TownCreate : public Shared::FieldAction<TownCreate> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::TownCreateTown;
    static constexpr bool kExecuteAtOnce = true;

    TownCreate() = default;
    // The town is made here, but it stays out of the world until execute fills it and appends it.
    TownCreate(World* world, std::uint32_t wealth, const char* name)
        : m_world(world), m_town(Core::makeRef<Town>()), m_wealth(wealth)
    {
        m_name.assignUtf8(name);
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The visitor meets the members in the order of these calls, so reordering them changes
        // the order in the stream.
        v.ref(self.m_world);
        v.created(self.m_town);
        v.field(self.m_wealth, self.m_name);
    }

    void execute(Shared::ActionContext&) override
    {
        if (!m_world || !m_town) {
            return;
        }
        m_town->world = m_world;
        m_town->wealth = m_wealth;
        m_town->name = m_name;
        m_world->towns.push_back(m_town);
    }

    Town* town() const { return m_town.get(); }

private:
    Core::RefPtr<World> m_world;
    Core::RefPtr<Town> m_town;
    std::uint32_t m_wealth = 0;
    Core::WideString m_name;
};

class TownChange : public Shared::FieldAction<TownChange> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::TownMapStreetAdd;

    TownChange() = default;
    TownChange(Town* town, std::uint32_t wealth, std::uint8_t rating) : m_town(town), m_wealth(wealth), m_rating(rating)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_town);
        v.field(self.m_wealth, self.m_rating);
    }

    void execute(Shared::ActionContext&) override
    {
        if (!m_town) {
            return;
        }
        // Both values are set outright, not added, so executing the action again leaves the same
        // town.
        m_town->wealth = m_wealth;
        m_town->rating = m_rating;
    }

private:
    Core::RefPtr<Town> m_town;
    std::uint32_t m_wealth = 0;
    std::uint8_t m_rating = 0;
};

class TownRemove : public Shared::FieldAction<TownRemove> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::TownMapDecoRemove;

    TownRemove() = default;
    TownRemove(World* world, Town* town) : m_world(world), m_town(town) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_world);
        v.gone(self.m_town);
    }

    void execute(Shared::ActionContext&) override
    {
        if (!m_world || !m_town) {
            return;
        }
        auto& towns = m_world->towns;
        // The action's own reference keeps the town alive past the erase, so its links can still
        // be cleared below. A town that is not in the list erases nothing.
        towns.erase(std::remove(towns.begin(), towns.end(), m_town), towns.end());
        // The capital is a reference of its own and would otherwise still lead to the removed
        // town.
        if (m_world->capital == m_town) {
            m_world->capital.reset();
        }
        // The town's links back to the world and, through its reputations, to towns can close
        // reference cycles; a reputation may even name the town that holds it. Clearing them lets
        // the records be released.
        m_town->world.reset();
        m_town->reputations.clear();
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
