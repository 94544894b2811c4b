#pragma once
#include "core/RefPtr.h"
#include "database/Statistics.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>
#include <vector>

namespace Shared {

// world id; count u32; per sample: town key u8, value s32, byte u8, twenty u16 (each good's price
// in percent of its base price). The day's samples go into the world's statistics history.
class DbActionWorldStatistics : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldStatistics;
    static constexpr std::uint64_t kSampleBytes = 1 + 4 + 1 + 20 * 2;

    DbActionWorldStatistics();
    explicit DbActionWorldStatistics(Database::World* world);

    void addSample(std::uint8_t townKey, const Database::StatisticsSample& sample);
    const std::vector<Database::Statistics::WorldSample>& samples() const { return m_samples; }

    // Does nothing for an unmapped world.
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    // A count beyond the bytes left refuses a peer's stream.
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::World> m_world;
    std::vector<Database::Statistics::WorldSample> m_samples; // the period is the town key
};

} // namespace Shared
