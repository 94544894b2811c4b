#pragma once
#include "core/RefPtr.h"
#include "database/Chronicle.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// world id; day s32; value u32; word u16; byte u8; kind u8. An entry of the world chronicle,
// dated at the start of the current day. Executed at once.
class DbActionWorldChronicle : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldChronicle;
    static constexpr std::uint8_t kKinds = 69;

    explicit DbActionWorldChronicle(Database::World* world = nullptr);

    void set(std::uint8_t kind, std::uint32_t value, std::uint16_t word, std::uint8_t byte);
    const Database::ChronicleEntry& entry() const { return m_entry; }

    bool executeAtOnce() const override { return true; }
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    // A kind beyond the last refuses a peer's stream.
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::World> m_world;
    Database::ChronicleEntry m_entry;
};

} // namespace Shared
