/*
 * Reads the history entries from numbered ini sections and keeps them sorted by date. Each
 * section's day, month and year become one count of simulation steps, which is the sort key. The
 * text carries over from one section to the next, so the sections must be read in ascending
 * number.
 */
#include "shared/Data/Files/ChronicleData.h"

#include "core/Report.h"
#include "database/World/GameDate.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/IniValues.h"

#include <algorithm>
#include <array>

namespace Shared {

using Database::GameDate;

std::optional<std::uint32_t> ChronicleData::dateSteps(std::uint32_t day, std::uint32_t month, std::uint32_t year)
{
    if (month < 1 || month > 12 || day == 0) {
        return std::nullopt;
    }
    // Day 1, month 2 of year 1 gives 365 + 0 days, plus 31 for the first month: 396 days, or
    // 101376 steps at 256 a day.
    std::uint32_t days = year * GameDate::kDaysPerYear + day - 1;
    for (std::uint32_t before = 0; before + 1 < month; ++before) {
        days += GameDate::kMonthLengths[before];
    }
    return days * GameDate::kStepsPerDay;
}

void ChronicleData::read(const IniValues& ini)
{
    entries.clear();
    std::string text; // an entry without a text repeats the one before
    // The numbering starts at entry0 and must have no gap: the first section without a Datum ends
    // the reading.
    for (std::uint32_t n = 0;; ++n) {
        const std::string section = IniValues::name("entry%u", n);
        std::array<std::uint32_t, 3> dayMonthYear = {};
        if (!ini.uints(section.c_str(), "Datum", dayMonthYear, 0)) {
            break;
        }
        // Updated before the date is checked, so a dropped entry still hands its text to the next
        // one.
        text = ini.text(section.c_str(), "Text", text.c_str());
        const std::optional<std::uint32_t> date = dateSteps(dayMonthYear[0], dayMonthYear[1], dayMonthYear[2]);
        if (!date) {
            CORE_REPORT(DataMgr::kRuleTableErrorCode, "Shared::ChronicleData::read",
                        "history entry %u dropped: no such date %u.%u.%u", n, dayMonthYear[0], dayMonthYear[1],
                        dayMonthYear[2]);
            continue;
        }
        ChronicleEntry entry;
        entry.text = text;
        entry.date = *date;
        entry.action = static_cast<std::uint8_t>(ini.uintValue(section.c_str(), "Aktion", ChronicleEntry::kNoAction));
        entry.info = static_cast<std::uint8_t>(ini.uintValue(section.c_str(), "Info", 0));
        entry.video = static_cast<std::uint8_t>(ini.uintValue(section.c_str(), "Video", 0));
        std::array<std::int32_t, 16> campaigns = {};
        ini.ints(section.c_str(), "Kampagne", campaigns, -1);
        for (const std::int32_t campaign : campaigns) {
            // Unfilled places hold -1, so the first negative number ends the list. Campaigns 0 and
            // 3 give the mask 1 | 8 = 9; a number above 15 has no bit and is passed over.
            if (campaign < 0) {
                break;
            }
            if (campaign < 16) {
                entry.campaignMask = static_cast<std::uint16_t>(entry.campaignMask | 1u << campaign);
            }
        }
        // After the last entry whose date is not later: equal dates keep the file's order.
        const auto place = std::upper_bound(entries.begin(), entries.end(), entry.date,
                                            [](std::uint32_t date, const ChronicleEntry& e) { return date < e.date; });
        // The binary search above needs sorted entries, and inserting at its result keeps them so.
        entries.insert(place, std::move(entry));
    }
}

} // namespace Shared
