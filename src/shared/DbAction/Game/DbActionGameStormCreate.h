#pragma once
#include "core/RefPtr.h"
#include "database/Route.h"
#include "database/Storm.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// A new storm of the world, on the sea map along its path when the path has a length.
class DbActionGameStormCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameStormCreate;
    // Bytes of one path point on the wire.
    static constexpr std::uint64_t kPointBytes = 4;

    explicit DbActionGameStormCreate(SeaMap* seaMap = nullptr);
    // With a world: a fresh storm and an empty path.
    DbActionGameStormCreate(Database::World* world, SeaMap* seaMap, float speed, std::uint16_t radius);

    // A packed point: x in the low 16 bits, y in the high.
    void addPathPoint(std::uint32_t packed);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::Storm* storm() const { return m_storm.get(); }

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Storm> m_storm;
    Core::RefPtr<Database::Route> m_path;
    float m_speed = 0.0f;
    std::uint16_t m_radius = 0;
};

} // namespace Shared
