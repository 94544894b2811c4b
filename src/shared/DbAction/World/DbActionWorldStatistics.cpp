#include "shared/DbAction/World/DbActionWorldStatistics.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionWorldStatistics::DbActionWorldStatistics() : Sv2ClAction(kType) {}

DbActionWorldStatistics::DbActionWorldStatistics(Database::World* world) : Sv2ClAction(kType), m_world(world) {}

void DbActionWorldStatistics::addSample(std::uint8_t townKey, const Database::StatisticsSample& sample)
{
    m_samples.push_back({townKey, sample});
}

void DbActionWorldStatistics::execute(ActionContext&)
{
    if (m_world) {
        m_world->statistics().addWorldSample(m_samples);
    }
}

void DbActionWorldStatistics::write(Translation&, ActionWriter& out) const
{
    out.id(m_world.get());
    out.u32(static_cast<std::uint32_t>(m_samples.size()));
    for (const auto& sample : m_samples) {
        out.u8(static_cast<std::uint8_t>(sample.period));
        out.s32(static_cast<std::int32_t>(sample.figures.value));
        out.u8(sample.figures.byte);
        for (const std::uint16_t good : sample.figures.goods) {
            out.u16(good);
        }
    }
}

void DbActionWorldStatistics::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_world);
    const auto count = static_cast<std::int32_t>(in.u32());
    m_samples.clear();
    if (count == 0 || in.failed()) {
        return;
    }
    if (count < 0 || static_cast<std::uint64_t>(count) * kSampleBytes > in.remaining()) {
        in.refuse(ActionStreamError::CountTooLarge);
        return;
    }
    m_samples.resize(static_cast<std::size_t>(count));
    for (auto& sample : m_samples) {
        sample.period = in.u8();
        sample.figures.value = static_cast<std::uint32_t>(in.s32());
        sample.figures.byte = in.u8();
        for (std::uint16_t& good : sample.figures.goods) {
            good = in.u16();
        }
    }
}

} // namespace Shared
