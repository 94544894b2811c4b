#pragma once
// The ambient sound of each context: on entering, the record's event group is loaded and its
// events play with the parameter "season" at the current town's season (1 without a town) plus
// a random quarter; a change of season draws anew. The main menu has none.
#include "client/Sound/SoundState.h"

#include <cstdint>

namespace Client {

class AtmoState : public SoundState {
public:
    static constexpr const char* kSeasonParameter = "season";
    // The season without a current town.
    static constexpr std::int32_t kDefaultSeason = 1;

    AtmoState(Sound& sound, SoundStateMachine& machine, std::int32_t kind, const SoundDataMgr::AtmoRecord* record);

    void enter() override;
    void update(float time) override;
    void leave() override;

    std::int32_t season() const { return m_season; }

private:
    // The current town's season index, or the default.
    std::int32_t currentSeason() const;
    // Draws a new random part and sets "season" on every held event.
    void applySeason();

    std::int32_t m_season = kDefaultSeason;
};

class AtmoSea : public AtmoState {
public:
    AtmoSea(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::AtmoRecord* record)
        : AtmoState(sound, machine, kSeaMap, record)
    {
    }
};

class AtmoTown : public AtmoState {
public:
    AtmoTown(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::AtmoRecord* record)
        : AtmoState(sound, machine, kTown, record)
    {
    }
};

class AtmoSeaBattle : public AtmoState {
public:
    AtmoSeaBattle(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::AtmoRecord* record)
        : AtmoState(sound, machine, kSeaBattle, record)
    {
    }
};

class AtmoMainMenu : public SoundState {
public:
    AtmoMainMenu(Sound& sound, SoundStateMachine& machine) : SoundState(sound, machine, kMainMenu) {}
};

} // namespace Client
