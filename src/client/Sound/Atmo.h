#pragma once
// The atmosphere machine: the ambient sound of the sea map, the town and the sea battle, and in
// a town one looping 3-D event per building type in view, placed at the mean position of the
// visible buildings of the type by the town observer.
#include "client/Sound/SoundStateMachine.h"

#include <bitset>

namespace Client {

class TownObserver;

class Atmo : public SoundStateMachine {
public:
    Atmo(Sound& sound, ClientData* client);
    // Lets the observer go, then stops every event of the first loaded project at once while the
    // sound is on.
    ~Atmo() override;

    // The machine's update (with the observer's), then the building loops: started, moved and
    // stopped with the buildings in view while the observer tracks any or the state is the
    // town's; otherwise the loops it started are stopped once.
    void update(float time) override;
    // None for a kind without atmosphere (the town battle: the push is refused).
    Core::RefPtr<SoundState> createState(std::int32_t kind, std::int32_t value) override;
    // Per building type with buildings in view and a loop event: the loop at their mean
    // position, started when the first comes into view; stopped when the last has left.
    void startBuildingLoops();

    TownObserver& townObserver() const;
    bool hasBuildingLoops() const { return m_buildingLoops; }

private:
    // Stops the loops this machine started (and only those).
    void stopBuildingLoops();

    bool m_buildingLoops = false;
    std::bitset<50> m_startedLoops; // by building type code
};

} // namespace Client
