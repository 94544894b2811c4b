#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace Database {

// One line of the world chronicle.
struct ChronicleEntry {
    std::uint32_t step = 0; // the day's first world step
    std::uint32_t value = 0;
    std::uint16_t word = 0;
    std::uint8_t extra = 0;
    std::uint8_t kind = 0; // indexes the rule tables' chronicle lifetimes

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.step, self.value, self.word, self.extra, self.kind);
    }

    bool operator==(const ChronicleEntry&) const = default;
};

// The world chronicle, oldest entry first.
struct Chronicle {
    static constexpr std::size_t kMaxEntries = 250;

    void add(const ChronicleEntry& entry) { entries.push_back(entry); }
    // Keeps, in order, the entries younger than the lifetime of their kind (a kind the table
    // has no lifetime for has none), then at most the newest kMaxEntries.
    void prune(std::span<const std::uint32_t> lifetimes, std::uint32_t now);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.entries);
    }

    std::vector<ChronicleEntry> entries;
};

} // namespace Database
