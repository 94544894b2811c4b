/*
 * Plays the ambient events of one context and keeps their season parameter in step with the
 * current town. enter loads the event group, starts and holds the events and sets the parameter;
 * update watches for another season, and leave hands the fade-out to the machine. A null record
 * makes enter and leave do nothing.
 */
#include "client/Sound/AtmoStates.h"

#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundStateMachine.h"
#include "client/State/StateMgr.h"
#include "core/MT19937.h"
#include "database/Towns/Town.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventParameter.h"
#include "sound/SoundSystem.h"

namespace Client {

AtmoState::AtmoState(Sound& sound, SoundStateMachine& machine, std::int32_t kind,
                     const SoundDataMgr::AtmoRecord* record)
    : SoundState(sound, machine, kind)
{
    m_atmo = record;
}

void AtmoState::enter()
{
    if (m_atmo == nullptr) {
        return;
    }
    if (::Sound::SoundSystem* service = m_sound.getSoundService(); service != nullptr && m_atmo->eventGroup != nullptr) {
        service->loadEventGroup(m_atmo->eventGroup);
    }
    // The season has to be known, and the events held, before applySeason, which writes to the
    // held events only.
    m_season = currentSeason();
    for (const char* path : m_atmo->events) {
        hold(m_machine.playEvent(path));
    }
    applySeason();
    m_machine.fadeIn(m_atmo->fadeIn);
}

void AtmoState::update(float)
{
    if (const std::int32_t season = currentSeason(); season != m_season) {
        m_season = season;
        applySeason();
    }
}

void AtmoState::leave()
{
    if (m_atmo != nullptr) {
        m_machine.fadeOut(m_atmo->fadeOut);
    }
}

std::int32_t AtmoState::currentSeason() const
{
    ClientData* client = m_machine.client();
    StateMgr* states = client != nullptr ? client->getStateMgr() : nullptr;
    const Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
    return town != nullptr ? static_cast<std::int32_t>(town->status.byteA) : kDefaultSeason;
}

// One draw serves all held events. Season 1 with r = 0.5 gives 0.25 + 0.125 = 0.375, so seasons 0
// to 3 divide the range from 0 to 1 into quarters. Without a random generator the value is the
// start of the quarter.
void AtmoState::applySeason()
{
    ClientData* client = m_machine.client();
    Core::MT19937* random = client != nullptr ? client->getRandom() : nullptr;
    // A 32-bit draw over 2^32: 0 <= r < 1.
    const double r = random != nullptr ? static_cast<double>(random->nextUInt32()) / 4294967296.0 : 0.0;
    const float value = static_cast<float>(m_season * 0.25 + r * 0.25);
    for (const Core::RefPtr<::Sound::Event>& event : m_events) {
        if (const Core::RefPtr<::Sound::EventParameter> parameter = event->getParameter(kSeasonParameter)) {
            parameter->setValue(value);
        }
    }
}

} // namespace Client
