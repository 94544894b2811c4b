#pragma once
#include "components/Component.h"

#include <cstdint>

namespace Client {

// The base of every game-logic component of the client, stored under "LogicInterface", so an
// object has at most one. Views and registries branch on its logic type; everything else about a
// component is reached through its own class.
class LogicInterface : public Components::Component {
public:
    static constexpr const char* kInterfaceName = "LogicInterface";

    // The kinds of game object.
    static constexpr std::int32_t kBuilding = 0;
    static constexpr std::int32_t kConvoy = 1;
    static constexpr std::int32_t kBattleShip = 3;
    static constexpr std::int32_t kCursor = 4;
    static constexpr std::int32_t kObstacle = 5;
    static constexpr std::int32_t kProjectile = 6;
    static constexpr std::int32_t kCitizen = 7;
    static constexpr std::int32_t kTownConvoy = 8;
    static constexpr std::int32_t kTownShip = 9;
    static constexpr std::int32_t kTownDeco = 10;
    static constexpr std::int32_t kTownTrek = 11;
    static constexpr std::int32_t kStaticLine = 12;
    static constexpr std::int32_t kWall = 13;
    static constexpr std::int32_t kGatePreview = 15;
    static constexpr std::int32_t kTownRam = 16;
    static constexpr std::int32_t kTownSoldier = 17;
    static constexpr std::int32_t kTownProjectile = 18;
    static constexpr std::int32_t kBird = 20;
    static constexpr std::int32_t kStorm = 21;
    static constexpr std::int32_t kTrek = 24;
    static constexpr std::int32_t kTownViewEffect = 25;
    static constexpr std::int32_t kBuildingAnimation = 26;

    ~LogicInterface() override;

    virtual std::int32_t logicType() const = 0;
    // Sets the owner's transform (and what the component derives from it) from its game record.
    // Called once right after creation and again whenever the record data it reads changed.
    virtual void place() = 0;

    // The logic component of the object, or none.
    static LogicInterface* of(const Components::Object* object);

protected:
    explicit LogicInterface(const char* className) : Component(kInterfaceName, className) {}
};

} // namespace Client
