#pragma once
#include "core/RefPtr.h"
#include "database/World/Chronicle.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// An entry of the world chronicle, dated at the start of the current day.
class DbActionWorldChronicle : public FieldAction<DbActionWorldChronicle> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldChronicle;
    static constexpr bool kExecuteAtOnce = true;
    static constexpr std::uint8_t kKinds = 69;

    explicit DbActionWorldChronicle(Database::World* world = nullptr);

    void set(std::uint8_t kind, std::uint32_t value, std::uint16_t word, std::uint8_t byte);
    const Database::ChronicleEntry& entry() const { return m_entry; }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_world);
        v.field(self.m_entry);
        if constexpr (V::kReads) {
            // A kind beyond the last refuses a peer's stream.
            if (self.m_entry.kind >= kKinds && !v.in().failed()) {
                v.in().refuse(ActionStreamError::Malformed);
            }
        }
    }

    void execute(ActionContext& context) override;

    Database::World* world() const { return m_world.get(); }

private:
    Core::RefPtr<Database::World> m_world;
    Database::ChronicleEntry m_entry;
};

} // namespace Shared
