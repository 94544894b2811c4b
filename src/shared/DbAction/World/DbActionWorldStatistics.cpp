/*
 * Gathers town samples through addSample or from the stream and passes them to the world's
 * statistics in one call.
 */
#include "shared/DbAction/World/DbActionWorldStatistics.h"

namespace Shared {

DbActionWorldStatistics::DbActionWorldStatistics(Database::World* world) : m_world(world) {}

void DbActionWorldStatistics::addSample(std::uint8_t townKey, const Database::StatisticsSample& sample)
{
    m_samples.push_back({townKey, sample});
}

void DbActionWorldStatistics::execute(ActionContext&)
{
    if (!m_world) {
        return;
    }
    // The statistics take their own sample type, so key and figures are repacked in the same
    // order.
    std::vector<Database::Statistics::WorldSample> samples;
    samples.reserve(m_samples.size());
    for (const Sample& sample : m_samples) {
        samples.push_back({sample.townKey, sample.figures});
    }
    m_world->statistics().addWorldSample(samples);
}

} // namespace Shared
