/*
 * Runs the shared start of the expedition, then clears its convoy from the client's observation
 * and reorders the world's events in place. The convoy is dropped only if the shared step left it
 * in expedition mode. Without a client just the shared step runs.
 */
#include "client/Action/Receive/ActionSv2ClEventExpeditionCreate.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "database/Events/EventWorldExpedition.h"

#include <algorithm>

namespace Client {

namespace {

// Expeditions in front of every other event, the newest first; the others keep their order.
void sortExpeditionsFirst(Database::RecordArray<Database::Event>& events)
{
    // Gives the expedition behind an event, or null for an empty entry or another kind, so the
    // comparison below can treat both alike.
    const auto expeditionStart = [](const Core::RefPtr<Database::Event>& event) -> const Database::EventWorldExpedition* {
        return event && event->kind() == Database::EventWorldExpedition::kKind
                   ? dynamic_cast<const Database::EventWorldExpedition*>(event.get())
                   : nullptr;
    };
    // Two events that are not expeditions compare as equal, and the stable sort then keeps their
    // order: A, an expedition started at 10, B and one started at 20 become 20, 10, A, B.
    std::stable_sort(events.begin(), events.end(), [&](const auto& a, const auto& b) {
        const Database::EventWorldExpedition* first = expeditionStart(a);
        const Database::EventWorldExpedition* second = expeditionStart(b);
        if (first == nullptr || second == nullptr) {
            return first != nullptr && second == nullptr;
        }
        return first->startTime() > second->startTime();
    });
}

} // namespace

void ActionSv2ClEventExpeditionCreate::execute(Shared::ActionContext& context)
{
    Shared::DbActionEventExpeditionCreate::execute(context);
    if (client() == nullptr) {
        return;
    }
    Database::Convoy* leaving = convoy();
    StateMgr* states = client()->getStateMgr();
    if (leaving != nullptr && leaving->mode() == kStateExpedition && states != nullptr) {
        Observation& seen = states->observation();
        if (seen.convoy() == leaving) {
            seen.observeConvoy(nullptr);
            Reaction(client()).signal(GuiSignalId::Selection, 0, -1, 0);
        }
        // Tested apart from the first selection, so a convoy held in both leaves both.
        if (seen.secondConvoy() == leaving) {
            states->selectSecondConvoy(nullptr);
        }
    }
    const Simulation* simulation = client()->getSimulation();
    if (simulation != nullptr && simulation->world() != nullptr) {
        sortExpeditionsFirst(simulation->world()->worldEvents());
    }
}

} // namespace Client
