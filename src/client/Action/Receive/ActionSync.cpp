/*
 * Brings synchronised values into the client's records and lets each record kind react to the
 * difference. The base class reads the stream first, and staged values are applied only if that
 * reading did not fail. For every entry, applyEntry picks the reaction by section and runs it
 * around the store.
 */
#include "client/Action/Receive/ActionSync.h"

#include "client/Action/Receive/SyncReactionsFleet.h"
#include "client/Action/Receive/SyncReactionsTowns.h"
#include "client/Action/Receive/SyncReactionsTraders.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/Sync/SyncSections.h"

namespace Client {

void ActionSync::read(Shared::Translation& translation, Shared::ActionReader& in)
{
    SyncAction::read(translation, in);
    if (in.failed()) {
        return;
    }
    applyStaged(translation, readingWorld());
}

Database::World* ActionSync::readingWorld() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

void ActionSync::applyEntry(std::size_t section, Database::Data& record, std::uint32_t received,
                            std::span<const std::uint8_t> body, const std::function<void()>& store)
{
    // With no client there is nobody to react, but the value is still stored.
    if (m_client == nullptr) {
        store();
        return;
    }
    // Turns the section number into a compile-time type; the casts below rely on the record being
    // of that section's class.
    Shared::withSyncSection(section, [&]<class Section>() {
        if constexpr (Section::kListed) {
            using Record = typename Section::Record;
            auto& own = static_cast<Record&>(record);
            // The old state has to be captured before store() overwrites it, or the reaction would
            // have nothing to compare with.
            const auto before = SyncReaction<Record>::capture(own);
            store();
            // A reaction that accepts the raw body gets it; the others are called without it.
            if constexpr (requires { SyncReaction<Record>::react(*m_client, own, before, received, body); }) {
                SyncReaction<Record>::react(*m_client, own, before, received, body);
            } else {
                SyncReaction<Record>::react(*m_client, own, before, received);
            }
        } else {
            using Reaction = SyncWorldReaction<Section::kBit>;
            auto& world = static_cast<Database::World&>(record);
            const auto before = Reaction::capture(world);
            store();
            Reaction::react(*m_client, world, before, received);
        }
    });
}

} // namespace Client
