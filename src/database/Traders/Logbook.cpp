/*
 * Appends and erases logbook entries; erasing moves later entries down one, so their indices
 * change.
 */
#include "database/Traders/Logbook.h"

namespace Database {

LogbookEntry& Logbook::addEntry(const LogbookEntry& entry) { return entries.emplace_back(entry); }

void Logbook::removeEntry(std::size_t index)
{
    if (index < entries.size()) {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

} // namespace Database
