#pragma once
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/PathFollower.h"

#include <cstdint>
#include <vector>

namespace Database {
class Mover;
}

namespace Client {

class ClientData;

// The logic of a mover's object on the sea map: each simulation time step takes a sample of the
// mover's sea-map entry while it moves and is seen, each timer message sets the object's
// transform from the blend of the last two samples. Without a client nothing happens.
class SeaMapComponent : public LogicInterface {
public:
    // Where a mover without a height table floats.
    static constexpr float kSeaHeight = 1.0f;
    // A leg at most this long (squared, in cells) takes the height of its start.
    static constexpr float kShortLeg = 1.1920929e-7f;

    ~SeaMapComponent() override;

    void onMessage(const Core::Message& message) override;
    // The simulation time step, then the timer.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
    // Puts the object where the entry stands now, facing its heading.
    void place() override { animate(); }
    void animate();

    // The height of the entry on its land route: blended along the leg it is on; kSeaHeight
    // without a height table or off its points.
    float currentHeight() const;
    const PathFollower& follower() const { return m_follower; }
    const std::vector<float>* heights() const { return m_heights; }

protected:
    SeaMapComponent(const char* className, ClientData* client, Database::Mover* entry,
                    const std::vector<float>* heights);

    ClientData* client() const { return m_client; }
    void setHeights(const std::vector<float>* heights) { m_heights = heights; }

private:
    Database::Mover* m_entry;
    const std::vector<float>* m_heights;
    ClientData* m_client;
    PathFollower m_follower;
};

} // namespace Client
