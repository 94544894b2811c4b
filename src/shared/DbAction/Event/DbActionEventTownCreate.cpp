/*
 * Creates an event for a town, adds it to the town's list and gives it its due time. The kind
 * picks the record class, both when the action is built and when it is read back. An election also
 * gets its candidates here; they are not sent but computed from the town, the due time and the
 * world's name counts, so this arithmetic must give the same result on both sides.
 */
#include "shared/DbAction/Event/DbActionEventTownCreate.h"

#include "database/Events/EventTownElection.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Event/EventRecordKinds.h"

namespace Shared {

namespace {

// Below it candidates may share a family name.
constexpr std::uint32_t kDistinctFamilyNames = 5;

} // namespace

// m_event is declared before m_kind and so is initialised first, which lets the kind depend on
// whether an event was made.
DbActionEventTownCreate::DbActionEventTownCreate(Database::Town* town, std::uint8_t kind, std::uint32_t dueTime)
    : m_event(EventRecordKinds::createTownEvent(kind)), m_town(town), m_kind(m_event ? kind : 0),
      m_dueTime(dueTime)
{
}

void DbActionEventTownCreate::execute(ActionContext&)
{
    if (!m_town || !m_event || !m_town->dataPart) {
        return;
    }
    m_town->dataPart->events.push_back(m_event);
    m_event->setDueTime(m_dueTime);
    // Other kinds need no more than the due time.
    if (auto* election = dynamic_cast<Database::EventTownElection*>(m_event.get())) {
        setUpElection(*election, *m_town, m_dueTime);
    }
}

void DbActionEventTownCreate::writeEvent(const DbActionEventTownCreate& self, Translation& translation,
                                         ActionWriter& out)
{
    EventRecordKinds::writeCreated(self.m_event.get(), self.m_town.get(), self.m_dueTime, translation, out);
}

void DbActionEventTownCreate::readEvent(DbActionEventTownCreate& self, Translation& translation, ActionReader& in)
{
    // The field list reads m_kind before this runs, so the right class can be chosen here.
    EventRecordKinds::readCreated(self.m_event, self.m_town, self.m_dueTime, self.m_kind,
                                  &EventRecordKinds::createTownEvent, translation, in);
}

void DbActionEventTownCreate::setUpElection(Database::EventTownElection& election, const Database::Town& town,
                                            std::uint32_t dueTime)
{
    election.mayorId = 0;
    const std::uint32_t index = town.index;
    const Database::World* world = town.getWorld();
    std::uint32_t firstNames = 0;
    std::uint32_t familyNames = 0;
    std::uint32_t further = 0;
    if (world != nullptr) {
        const Database::NameUsage& names = world->nameUsage();
        if (town.region < names.regions.size()) {
            firstNames = static_cast<std::uint8_t>(names.regions[town.region].firstNames.size());
            familyNames = static_cast<std::uint8_t>(names.regions[town.region].familyNames.size());
        }
        further = static_cast<std::uint8_t>(names.extra.size());
    }
    for (std::uint32_t i = 0; i < Database::EventTownElection::kCandidateCount; ++i) {
        auto& candidate = election.candidates[i];
        candidate.region = town.region;
        // Without a world there are no name counts, so the values come from the index alone: index
        // 5 gives first bytes 2, 3, 4, 5, second bytes 5, 6, 7, 8 and candidate bytes 5, 6, 7, 0.
        if (world == nullptr) {
            candidate.firstByte = static_cast<std::uint8_t>(((index >> 1) + i) & 15);
            candidate.secondByte = static_cast<std::uint8_t>((index + i) & 15);
            election.candidateBytes[i] = static_cast<std::uint8_t>((index + i) & 7);
            continue;
        }
        // The offsets are 0, 2, 6 and 12: index 5 with 20 names gives 5, 7, 11, 17. A count of 0
        // gives 0 instead of dividing by zero.
        candidate.firstByte = static_cast<std::uint8_t>(firstNames != 0 ? ((i + 1) * i + index) % firstNames : 0);
        std::uint32_t second = 0;
        // Too few names to keep the candidates apart, so they are dealt in turn: 3 names give 0,
        // 1, 2, 0.
        if (familyNames < kDistinctFamilyNames) {
            second = familyNames != 0 ? i % familyNames : 0;
        } else {
            // Index 5, due time 100 and 10 names start at 5, 2, 5, 6; the loop below moves the
            // last two on, giving 5, 2, 6, 7.
            second = ((index + dueTime) / (i + 1)) % familyNames;
            for (std::uint32_t earlier = 0; earlier < i;) {
                if (election.candidates[earlier].secondByte == second) {
                    second = (second + 1) % familyNames;
                    // The next name may belong to a candidate already passed, so the check starts
                    // over. It ends because there are more names than candidates.
                    earlier = 0;
                } else {
                    ++earlier;
                }
            }
        }
        candidate.secondByte = static_cast<std::uint8_t>(second);
        election.candidateBytes[i] = static_cast<std::uint8_t>(further != 0 ? (dueTime + 3 * i) % further : 0);
    }
}

} // namespace Shared
