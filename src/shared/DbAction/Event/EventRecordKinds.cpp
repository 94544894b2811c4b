/*
 * Maps an event kind to a fresh record of its class, with one table for towns and one for the
 * world. The creation actions use these both in their constructors and, through readCreated, when
 * reading. A new kind needs its case here, or its actions carry no event.
 */
#include "shared/DbAction/Event/EventRecordKinds.h"

#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldResearch.h"

namespace Shared {

namespace {

template <class E>
Core::RefPtr<Database::Event> make()
{
    // The temporary reference lives until the end of the full expression, so the record stays held
    // until the base class pointer has taken it.
    return Core::RefPtr<Database::Event>(Core::makeRef<E>().get());
}

} // namespace

Core::RefPtr<Database::Event> EventRecordKinds::createTownEvent(std::uint32_t kind)
{
    switch (kind) {
    case Database::EventTownElection::kKind:
        return make<Database::EventTownElection>();
    case Database::EventTownUpgrade::kKind:
        return make<Database::EventTownUpgrade>();
    case Database::EventTownPetition::kKind:
        return make<Database::EventTownPetition>();
    case Database::EventTownPoorRelief::kKind:
        return make<Database::EventTownPoorRelief>();
    case Database::EventTownMenace::kKind:
        return make<Database::EventTownMenace>();
    // Callers test for this empty result and then set their kind to 0.
    default:
        return {};
    }
}

Core::RefPtr<Database::Event> EventRecordKinds::createWorldEvent(std::uint32_t kind)
{
    switch (kind) {
    case Database::EventWorldDiscovery::kKind:
        return make<Database::EventWorldDiscovery>();
    case Database::EventWorldResearch::kKind:
        return make<Database::EventWorldResearch>();
    default:
        return {};
    }
}

} // namespace Shared
