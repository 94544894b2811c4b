/*
 * Supplies one recipe per event class instead of ready-made events, so that nothing is built until
 * a test asks for it. samples() lists the recipes. sample() reads name and kind from the class and
 * stores a function that creates the event, sets its id and due time and then runs a fill function
 * on the fields of that class. Records the event is to hold come from record() or DatabaseSamples,
 * and they live on through the event's references once the fill has returned.
 */
#pragma once
// A populated, scheduled record of every event class, for the table check and the event tests.
#include "DatabaseSamples.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventMissionIdle.h"
#include "database/Events/EventMissionTimer.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownFire.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownStoreKeeper.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldElection.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Events/EventWorldWeather.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Mission.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace EventSamples {

struct Sample {
    const char* name; // the class's registration name
    std::uint32_t kind;
    // Builds a new event on every call, so a test may change or take apart its event and still get
    // an untouched one from the next call.
    std::function<Core::RefPtr<Database::Event>()> make;
};

// Leaves everything but the id at the defaults of R. The samples use 200 to 210 for these records,
// apart from the event ids 101 to 122, so a mixed-up reference shows in the saved bytes.
template <class R>
Core::RefPtr<R> record(std::uint32_t id)
{
    auto made = Core::makeRef<R>();
    made->setId(id);
    return made;
}

// Scheduled with an id and due time of its own.
template <class E, class F>
Sample sample(std::uint32_t id, F fill)
{
    // The id and the fill function are captured by value, because the stored function runs long
    // after the arguments of this call are gone.
    return {E::kTypeName, E::kKind, [id, fill] {
                auto event = Core::makeRef<E>();
                event->setId(id);
                // Derived from the id, so a test can work it out again: event 101 is due at 1101,
                // event 122 at 1122.
                event->setDueTime(1000 + id);
                // Runs last, on the concrete class, so a fill can reach the fields that the base
                // class does not have.
                fill(*event);
                // The new pointer takes a reference of its own before the local one lets go, which
                // leaves the caller as the sole holder.
                return Core::RefPtr<Database::Event>(event.get());
            }};
}

// Takes the base class, so it fits as the fill of any event class whose own fields stay at their
// defaults.
inline void nothing(Database::Event&) {}

inline std::vector<Sample> samples()
{
    using namespace Database;
    return {
        sample<EventTownStatus>(101,
                                [](EventTownStatus& e) {
                                    e.setBits = 0;
                                    e.clearBits = 4;
                                }),
        sample<EventTownElection>(102,
                                  [](EventTownElection& e) {
                                      // Four candidates of three bytes. The extra braces are
                                      // needed because std::array wraps a plain array.
                                      e.candidates = {{{1, 2, 3}, {4, 5, 3}, {6, 7, 3}, {8, 9, 3}}};
                                      e.candidateBytes = {10, 11, 12, 13};
                                      e.mayorId = 2;
                                  }),
        sample<EventTownUpgrade>(103, nothing),
        sample<EventTownStoreKeeper>(104,
                                     [](EventTownStoreKeeper& e) { e.storeKeeper = record<StoreKeeper>(200); }),
        sample<EventTownPetition>(105, nothing),
        sample<EventTownPoorRelief>(106, [](EventTownPoorRelief& e) { e.running = 1; }),
        sample<EventHideoutRaid>(107,
                                 [](EventHideoutRaid& e) {
                                     e.convoy = record<Convoy>(201);
                                     // The temporary pointer lets go of the town at the end of
                                     // this statement, so the field must have taken its own
                                     // reference by then.
                                     e.secondRecord = record<Town>(202).get();
                                     // The same town twice: a save writes it in full at the first
                                     // place and by its object number at the second.
                                     e.thirdRecord = e.secondRecord;
                                     e.fourthRecord = record<Convoy>(203).get();
                                     e.raidState = 6;
                                     e.valueA = 120;
                                     // Negative on purpose: the field is stored in 16 bits, so -7
                                     // becomes 0xFFF9 and has to come back with its sign.
                                     e.valueB = -7;
                                     e.valueC = 3;
                                     e.byteA = 1;
                                     e.lastValue = 14;
                                 }),
        sample<EventWorldElection>(108, nothing),
        sample<EventWorldImport>(109,
                                 [](EventWorldImport& e) {
                                     e.good = 19;
                                     e.balance = -1000;
                                 }),
        sample<EventWorldWeather>(110, [](EventWorldWeather& e) { e.value = 0xABCD; }),
        sample<EventWorldPirateClanRespawn>(111,
                                            [](EventWorldPirateClanRespawn& e) { e.pirates = DatabaseSamples::pirates(); }),
        sample<EventWorldBunteKuh>(112,
                                   [](EventWorldBunteKuh& e) {
                                       e.earliestStep = 2560;
                                       e.value = 9;
                                       e.pirateConvoy = record<Convoy>(204);
                                       e.secondConvoy = record<Convoy>(205);
                                   }),
        sample<EventWorldShipCreation>(113, [](EventWorldShipCreation& e) { e.traderIndex = 4; }),
        sample<EventWorldExpedition>(114,
                                     [](EventWorldExpedition& e) {
                                         // Keeps the trader alive while the event is filled. The
                                         // trader must have at least one convoy, since the next
                                         // statement takes the front of its list.
                                         Core::RefPtr<Trader> trader = DatabaseSamples::trader();
                                         e.start(trader.get(), trader->convoys.front().get(), {120, 45}, {1, 2, 3}, 7680, 500,
                                                 8, 9);
                                         // Has to follow start: a name is taken only when the
                                         // event holds a trader and a convoy and the owner passed
                                         // in is that trader.
                                         e.copyConvoyName(trader.get(), 2);
                                         // The third list holds totals, which are divided by the
                                         // amounts in the second: 100 / 10 gives 10, 10 / 3 gives
                                         // 3, 9 / 2 gives 4, and the amount 0 gives 0.
                                         e.recordTrade({4, 5, 6}, {10, 0, 3, 1, 1, 2}, {100, 50, 10, 7, 0, 9}, 1, 777);
                                     }),
        sample<EventWorldDiscovery>(115, nothing),
        sample<EventWorldResearch>(116, [](EventWorldResearch& e) { e.value = 3; }),
        sample<EventWorldEldermanEvent>(117,
                                        [](EventWorldEldermanEvent& e) {
                                            e.taskKind = 13;
                                            e.stage = 5;
                                            e.valueA = 1;
                                            e.valueB = 2;
                                            e.waitingStep = 5000;
                                        }),
        sample<EventMissionTimer>(118,
                                  [](EventMissionTimer& e) {
                                      e.mission = record<Mission>(206);
                                      e.timerValue = 3;
                                  }),
        sample<EventMissionIdle>(119,
                                 [](EventMissionIdle& e) {
                                     e.missionKindKey = 0x1234;
                                     // Zero counts as a set value here, since an untouched field
                                     // holds kNone.
                                     e.missionValue = 0;
                                 }),
        sample<EventTownFire>(120,
                              [](EventTownFire& e) {
                                  // Named because two lists share it. Together the lists hold four
                                  // references to three buildings, and the release test counts the
                                  // four.
                                  Core::RefPtr<Building> burning = record<Building>(207);
                                  e.fireCounter = 2;
                                  e.stage = 2;
                                  e.lists[1] = {record<Building>(208)};
                                  e.lists[2] = {burning, record<Building>(209)};
                                  e.lists[3] = {burning};
                                  // 256 after the due time, which is 1000 + 120 = 1120.
                                  e.endTime = 1376;
                              }),
        sample<EventTownMenace>(121, [](EventTownMenace& e) { e.value = 70; }),
        sample<EventWorldTrekAttack>(122,
                                     [](EventWorldTrekAttack& e) {
                                         e.trek = record<Trek>(210);
                                         e.value = 1;
                                     }),
    };
}

} // namespace EventSamples
