#pragma once
// The music machine: one music state per context kind (sea map, town, town battle, sea battle,
// main menu), each with its record of the sound data.
#include "client/Sound/SoundStateMachine.h"

namespace Client {

class Music : public SoundStateMachine {
public:
    Music(Sound& sound, ClientData* client);
    // Stops every event of the first loaded project at once while the sound is on.
    ~Music() override;

    // None for a kind without music (the push is refused). The value is not used: a town takes
    // its region from the client's current town (region 0 without one).
    Core::RefPtr<SoundState> createState(std::int32_t kind, std::int32_t value) override;
};

} // namespace Client
