#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/Storm.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A new storm of the world, on the sea map along its path when the path has a length.
class DbActionGameStormCreate : public FieldAction<DbActionGameStormCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameStormCreate;
    // Bytes of one path point on the wire.
    static constexpr std::uint64_t kPointBytes = 4;

    DbActionGameStormCreate() = default;
    // With a world: a fresh storm and an empty path.
    DbActionGameStormCreate(Database::World* world, float speed, std::uint16_t radius);

    // A packed point: x in the low 16 bits, y in the high.
    void addPathPoint(std::uint32_t packed);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_world);
        v.createdOrNone(self.m_storm);
        // Only a path with a length travels, and a reader keeps the points only for a storm it
        // created.
        v.custom(self, &writePath, &readPath);
        v.field(self.m_speed, self.m_radius);
    }

    void execute(ActionContext& context) override;

    Database::Storm* storm() const { return m_storm.get(); }

private:
    static void writePath(const DbActionGameStormCreate& self, Translation& translation, ActionWriter& out);
    static void readPath(DbActionGameStormCreate& self, Translation& translation, ActionReader& in);

    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Storm> m_storm;
    Core::RefPtr<Database::Route> m_path;
    float m_speed = 0.0f;
    std::uint16_t m_radius = 0;
};

} // namespace Shared
