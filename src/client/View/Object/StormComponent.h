#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/animation/Vector4.h"
#include "render/VectorParameter.h"

namespace Database {
class Storm;
}

namespace Client {

class ClientData;

// The logic of a storm on the sea map: follows the storm, turns it and fades it in.
class StormComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "StormComponent";

    // fadeIn: the storm appears transparent and fades in; otherwise it is shown at once.
    StormComponent(Database::Storm* storm, ClientData* client, bool fadeIn);
    ~StormComponent() override;

    // The fade's rate per second since placing.
    static constexpr float kFadeRate = 0.4f;
    // Storms float this high over the sea map.
    static constexpr float kHeight = 10.0f;
    // Each glide lasts a little longer than a step, so that the storm never stands still.
    static constexpr float kGlideSteps = 1.02f;

    std::int32_t logicType() const override { return kStorm; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    // The simulation time step.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Storm* storm() const { return m_storm.get(); }
    float alpha() const { return m_alpha; }
    float placeTime() const { return m_placeTime; }
    // "g_selectionColor" of the storm's units; none before it is placed.
    Render::VectorParameter* colour() const { return m_colour.get(); }

private:
    // The storm's map position in the world, at storm height.
    anim::Vector4 worldPoint() const;

    Core::RefPtr<Database::Storm> m_storm;
    Core::RefPtr<Render::VectorParameter> m_colour;
    float m_placeTime = 0.0f;
    ClientData* m_client;
    float m_alpha;
};

} // namespace Client
