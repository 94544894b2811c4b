/*
 * Chooses the ambient state for each context and keeps the looping sounds of the buildings in
 * view. The base machine's update runs first, and the counts in the town observer's records then
 * decide which loops start, move or stop. m_startedLoops remembers what was started here, so that
 * leaving the town stops just those loops.
 */
#include "client/Sound/Atmo.h"

#include "client/Sound/AtmoStates.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundDataMgr.h"
#include "client/Sound/TownObserver.h"
#include "sound/EventSystem/Event.h"
#include "sound/SoundSystem.h"

#include <utility>

namespace Client {

namespace {

// A new state, held through its base.
template <class State, class... Args>
Core::RefPtr<SoundState> made(Args&&... args)
{
    return Core::RefPtr<SoundState>::adopt(new State(std::forward<Args>(args)...));
}

} // namespace

Atmo::Atmo(Sound& sound, ClientData* client) : SoundStateMachine(sound, client)
{
    m_observer = Core::RefPtr<SoundObserver>::adopt(new TownObserver());
}

Atmo::~Atmo()
{
    // The observer goes before the events are stopped; townObserver must not be called after this.
    m_observer.reset();
    m_sound.stopProjectEvents();
}

// The cast holds because the constructor puts a TownObserver into m_observer.
TownObserver& Atmo::townObserver() const { return static_cast<TownObserver&>(*m_observer); }

void Atmo::update(float time)
{
    SoundStateMachine::update(time);
    if (!m_current) {
        return;
    }
    // The town state counts even when the observer is inactive, so that types whose buildings have
    // just left the view still get their stop.
    if (m_observer->isActive() || m_current->kind() == SoundState::kTown) {
        startBuildingLoops();
    } else if (m_buildingLoops && !m_observer->isActive()) {
        stopBuildingLoops();
        m_buildingLoops = false;
    }
}

// The states receive addresses inside the sound data, which therefore has to outlive them. With no
// town record the town state gets null, and its enter then does nothing.
Core::RefPtr<SoundState> Atmo::createState(std::int32_t kind, std::int32_t)
{
    const SoundDataMgr* data = m_sound.soundData();
    if (data == nullptr) {
        return {};
    }
    switch (kind) {
    case SoundState::kSeaMap: return made<AtmoSea>(m_sound, *this, &data->atmoSea);
    case SoundState::kTown:
        return made<AtmoTown>(m_sound, *this, data->atmoTowns.empty() ? nullptr : &data->atmoTowns.front());
    case SoundState::kSeaBattle: return made<AtmoSeaBattle>(m_sound, *this, &data->atmoBattle);
    case SoundState::kMainMenu: return made<AtmoMainMenu>(m_sound, *this);
    default: return {};
    }
}

void Atmo::startBuildingLoops()
{
    const SoundDataMgr* data = m_sound.soundData();
    ::Sound::SoundSystem* service = m_sound.getSoundService();
    if (data == nullptr || service == nullptr || !m_sound.isOn()) {
        return;
    }
    const TownObserver& observer = townObserver();
    for (std::size_t type = 0; type < TownObserver::kTypeCount && type < data->buildingEvents.size(); ++type) {
        const char* path = data->buildingEvents[type];
        if (path == nullptr) {
            continue;
        }
        const TownObserver::TypeRecord& record = observer.typeRecord(type);
        // The change of count decides: from 0 to 3 the loop is placed and started, from 3 to 2 it
        // is only moved, from 2 to 0 it is stopped.
        if (record.currentCount > 0) {
            m_buildingLoops = true;
            if (const Core::RefPtr<::Sound::Event> loop = service->findEvent(path)) {
                // Placed before the start, so the loop is first heard from the right position.
                loop->set3DAttributes(record.position, {}, {0.0f, 1.0f, 0.0f, 0.0f});
                if (record.previousCount == 0) {
                    service->startEvent(loop.get());
                    m_startedLoops.set(type);
                }
            }
        } else if (record.previousCount > 0) {
            service->stopEvent(path);
            m_startedLoops.reset(type);
        }
    }
}

void Atmo::stopBuildingLoops()
{
    const SoundDataMgr* data = m_sound.soundData();
    ::Sound::SoundSystem* service = m_sound.getSoundService();
    // With nothing to stop the loops through, the marks are dropped. Unlike the start, stopping
    // does not ask whether the sound is on.
    if (data == nullptr || service == nullptr) {
        m_startedLoops.reset();
        return;
    }
    for (std::size_t type = 0; type < m_startedLoops.size() && type < data->buildingEvents.size(); ++type) {
        if (m_startedLoops.test(type) && data->buildingEvents[type] != nullptr) {
            service->stopEvent(data->buildingEvents[type]);
        }
    }
    m_startedLoops.reset();
}

} // namespace Client
