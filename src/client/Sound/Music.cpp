/*
 * Creates the music state that fits a context and gives it its record from the sound data. The
 * base machine asks through createState; an empty result means there is no music for that kind.
 */
#include "client/Sound/Music.h"

#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Sound/MusicStates.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundDataMgr.h"
#include "client/State/StateMgr.h"
#include "database/Towns/Town.h"

#include <utility>

namespace Client {

namespace {

// A new state, held through its base.
template <class State, class... Args>
Core::RefPtr<SoundState> made(Args&&... args)
{
    return Core::RefPtr<SoundState>::adopt(new State(std::forward<Args>(args)...));
}

// The region of the client's current town; 0 without one.
std::int32_t currentRegion(ClientData* client)
{
    // Read when the town state is created; the state keeps that region even if the current town
    // changes later.
    StateMgr* states = client != nullptr ? client->getStateMgr() : nullptr;
    const Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
    return town != nullptr ? static_cast<std::int32_t>(town->region) : 0;
}

} // namespace

Music::Music(Sound& sound, ClientData* client) : SoundStateMachine(sound, client) {}

Music::~Music()
{
    // Goes through the shared Sound object, so the stop is not limited to events that this machine
    // started.
    m_sound.stopProjectEvents();
}

Core::RefPtr<SoundState> Music::createState(std::int32_t kind, std::int32_t)
{
    const SoundDataMgr* data = m_sound.soundData();
    // One check covers all the indexes used below: with too few records every kind is refused,
    // even one whose own record is present. The states keep pointers into the table, so it must
    // outlive them.
    if (data == nullptr || data->music.size() < SoundDataMgr::kMusicRecordCount) {
        return {};
    }
    const auto record = [&](SoundDataMgr::MusicIndex index) { return &data->music[index]; };
    switch (kind) {
    case SoundState::kSeaMap: return made<MusicSea>(m_sound, *this, record(SoundDataMgr::kMusicSea));
    case SoundState::kTown:
        return made<MusicTown>(m_sound, *this, record(SoundDataMgr::kMusicTown), currentRegion(m_client));
    case SoundState::kTownBattle:
        return made<MusicTownBattle>(m_sound, *this, record(SoundDataMgr::kMusicTownBattle));
    case SoundState::kSeaBattle: return made<MusicBattle>(m_sound, *this, record(SoundDataMgr::kMusicSeaBattle));
    case SoundState::kMainMenu: return made<MusicMainMenu>(m_sound, *this, record(SoundDataMgr::kMusicMenu));
    default: return {};
    }
}

} // namespace Client
