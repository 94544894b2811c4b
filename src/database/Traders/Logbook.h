#pragma once
#include <cstdint>
#include <vector>

namespace Database {

// One line of a player's logbook; what the values mean belongs to its writers and the screens.
struct LogbookEntry {
    std::uint32_t step = 0; // the world step of the entry
    std::uint32_t index = 0;
    std::uint16_t word = 0;
    std::uint8_t byte = 0;
    std::uint32_t kind = 0;

    // The save form and the wire form of the logbook action alike (15 bytes).
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.step, self.index, self.word, self.byte, self.kind);
    }

    bool operator==(const LogbookEntry&) const = default;
};

// A player's logbook, oldest entry first.
struct Logbook {
    // Appends a copy of the entry and returns it.
    LogbookEntry& addEntry(const LogbookEntry& entry);
    // Nothing for an index past the end.
    void removeEntry(std::size_t index);

    std::vector<LogbookEntry> entries;
};

} // namespace Database
