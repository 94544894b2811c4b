/*
 * Reads an office id and its worker maxima, then copies those that differ into the office's
 * settings.
 */
#include "client/Action/Receive/ActionSyncWorldProduction.h"

#include "client/Action/Receive/Reaction.h"
#include "database/Traders/OfficeSettings.h"
#include "shared/DbAction/ActionReader.h"

#include <array>

namespace Client {

void ActionSyncWorldProduction::read(Shared::Translation& translation, Shared::ActionReader& in)
{
    const auto id = static_cast<std::int32_t>(in.u32());
    // An id of 0 or below ends the reading here, before any maxima are taken from the stream.
    if (id <= 0 || in.failed()) {
        return;
    }
    in.refUnder(translation, static_cast<std::uint32_t>(id), m_office);
    std::array<std::uint16_t, Database::OfficeSettings::kSlotCount> maxima{};
    // All maxima are read before the first is stored, so a stream that fails midway changes no
    // slot.
    for (std::uint16_t& maximum : maxima) {
        maximum = in.u16();
    }
    if (in.failed() || !m_office) {
        return;
    }
    Database::OfficeSettings& settings = m_office->settings;
    for (std::uint32_t slot = 0; slot < maxima.size(); ++slot) {
        if (settings.workerMax[slot] != maxima[slot]) {
            settings.workerMax[slot] = maxima[slot];
            // Each slot has its own bit: slot 2 sets kWorkerMaxChanged shifted left by 2.
            settings.changeMask |= static_cast<std::uint16_t>(Database::OfficeSettings::kWorkerMaxChanged << slot);
        }
    }
    Reaction(m_client).signal(GuiSignalId::Statistics, 0, -1, 0);
}

} // namespace Client
