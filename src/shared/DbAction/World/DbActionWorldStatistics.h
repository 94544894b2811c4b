#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Statistics.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>
#include <vector>

namespace Shared {

// The day's samples go into the world's statistics history.
class DbActionWorldStatistics : public FieldAction<DbActionWorldStatistics> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldStatistics;

    // A town's figures of the day; each good's price in percent of its base price.
    struct Sample {
        static constexpr std::uint32_t kWireBytes = 1 + 4 + 1 + 20 * 2;

        std::uint8_t townKey = 0;
        Database::StatisticsSample figures;

        template <class Self, class V>
        static void fields(Self& self, V& v)
        {
            v.field(self.townKey, self.figures.value, self.figures.byte);
            for (auto& good : self.figures.goods) {
                v.field(good);
            }
        }
    };

    DbActionWorldStatistics() = default;
    explicit DbActionWorldStatistics(Database::World* world);

    void addSample(std::uint8_t townKey, const Database::StatisticsSample& sample);
    const std::vector<Sample>& samples() const { return m_samples; }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_world);
        v.template list<std::int32_t>(self.m_samples);
    }

    // Does nothing for an unmapped world.
    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::World> m_world;
    std::vector<Sample> m_samples;
};

} // namespace Shared
