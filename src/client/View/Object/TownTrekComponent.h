#pragma once
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/PathFollower.h"
#include "database/Geometry/Vector2.h"
#include "platform/animation/Transform.h"
#include "core/RefPtr.h"

#include <cstdint>
#include <vector>

namespace Components {
class Object;
class PuppeteerInterface;
class RenderableInterface;
} // namespace Components

namespace Database {
class Trek;
}

namespace Client {

class ClientData;
class Objects;

// The logic of a cart train in the town view: the draught animals' object drives through the
// streets between the cart depot and a town exit, the cart hung behind them.
class TownTrekComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownTrekComponent";
    // The most a train turns per point reached, and once more per partial move (pi / 32).
    static constexpr float kTurnStep = 0.09817477f;
    // How far from a building's front the street path starts.
    static constexpr float kPathOffset = 0.75f;
    enum State : std::int32_t { kStanding = 1, kMoving = 2 };
    using Path = std::vector<Database::Vector2>;

    // Every corner whose neighbours lie more than a unit away becomes a seven-point curve of up to
    // 4 units on either side; straight points and the two ends stay.
    static void roundCorners(Path& path);

    TownTrekComponent(Database::Trek* trek, ClientData* client, Objects* registry);
    ~TownTrekComponent() override;

    std::int32_t logicType() const override { return kTownTrek; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // The animals' motions ("walk", "idle"); may be null.
    void setPuppeteer(Components::PuppeteerInterface* puppeteer);
    // The cart, the train's second object.
    void setTrailing(Components::Object* trailing);

    Database::Trek* trek() const { return m_trek.get(); }
    Components::PuppeteerInterface* puppeteer() const { return m_puppeteer.get(); }
    Components::Object* trailing() const { return m_trailing.get(); }
    const Path& path() const { return m_path; }
    Database::Vector2 position() const { return m_position; }
    float heading() const { return m_heading; }
    std::int32_t segment() const { return m_segment; }
    std::int32_t state() const { return m_state; }
    bool leaving() const { return m_leaving != 0; }
    float trailingYaw() const { return m_trailingYaw; }

private:
    Core::RefPtr<Database::Trek> m_trek;
    ClientData* m_client;
    Objects* m_registry; // the registry holds the object, and so outlives the component
    Core::RefPtr<Components::PuppeteerInterface> m_puppeteer;
    Core::RefPtr<Components::Object> m_trailing;

    void simulationStep(float time);
    void frame(float time, float timeStep);
    void playBoth(const char* name);
    // The lead object's transform that turns by the heading and puts the pivot node at the
    // world point.
    anim::Transform pivotedTransform(const anim::Transform& turned, const anim::Vector4& world) const;
    float stepSeconds() const;

    std::int32_t m_lastAnimation = 0;
    std::int32_t m_state = kStanding;
    float m_stepLength = 1.0f;  // path units per simulation step; 0 while parked
    Path m_path;                // map coordinates
    std::int32_t m_segment = 2147483647; // the path point last passed
    Database::Vector2 m_position;
    float m_heading = 0.0f;
    anim::Transform m_pivot;
    std::uint8_t m_leaving = 0;
    Components::RenderableInterface* m_trailingRenderable = nullptr; // held by the trailing object
    std::int32_t m_trailingBaseNode = -1;
    float m_trailingYaw = 0.0f;
    anim::Vector4 m_lastTranslation;
    PathFollower m_follower;
};

} // namespace Client
