/*
 * Builds the binary table in memory: ids are hashed and sorted by key, checked, and then written
 * as a header, fixed-size entries and finally the texts. The offsets are worked out while the
 * entries are written, before any text is, so both passes must go through the same sorted list and
 * agree on each text's size. If a check fails, the function returns before the first byte is
 * written.
 */
#include "l10ncompile/TableWriter.h"

#include "l10n/HashStringList.h"
#include "l10n/KeyHash.h"
#include "l10n/StringEntry.h"

#include <algorithm>
#include <limits>

namespace L10nCompile {

namespace {

constexpr std::uint8_t kWideVersion = 2;
constexpr std::uint8_t kWideFlag = 1;

// Lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Points into the caller's entries, so sorting moves only small records; those entries must stay
// in place until the table is written.
struct Keyed {
    std::uint32_t key;
    const SourceEntry* entry;
};

} // namespace

WrittenTable writeWideTable(const std::vector<SourceEntry>& entries)
{
    using Entry = NL10nIntern::SStringEntryV21;
    WrittenTable table;
    if (entries.empty()) {
        table.errors.push_back({0, "the table has no texts"});
        return table;
    }
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (const SourceEntry& entry : entries) {
        keyed.push_back({NL10nIntern::hashA(entry.id.c_str()), &entry});
    }
    // A stable sort keeps ids with equal keys in their given order, so the messages below name the
    // later one as clashing with the earlier.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (std::size_t i = 1; i < keyed.size(); ++i) {
        // Sorting has put equal keys side by side, so comparing neighbours is enough; three ids
        // with one key give two errors.
        if (keyed[i].key == keyed[i - 1].key) {
            table.errors.push_back({keyed[i].entry->line, "the id " + keyed[i].entry->id + " has the same key as " +
                                                              keyed[i - 1].entry->id + " on line " +
                                                              std::to_string(keyed[i - 1].entry->line)});
        }
    }
    // Summed in 64 bits so that the total cannot wrap before it is compared with the 32-bit limit
    // of the offsets.
    std::uint64_t textBytes = 0;
    for (const Keyed& k : keyed) {
        // One more unit for the closing zero, two bytes to a unit.
        textBytes += (k.entry->text.size() + 1) * 2;
    }
    if (keyed.size() * Entry::kSize + textBytes > std::numeric_limits<std::uint32_t>::max()) {
        table.errors.push_back({0, "the table is too large"});
    }
    if (!table.errors.empty()) {
        return table;
    }

    std::vector<std::uint8_t>& out = table.bytes;
    out.insert(out.end(), std::begin(NL10nIntern::THashStringList<Entry>::kMagic),
               std::end(NL10nIntern::THashStringList<Entry>::kMagic));
    out.push_back(kWideVersion);
    out.push_back(kWideFlag);
    out.push_back(0);
    out.push_back(0);
    putU32(out, static_cast<std::uint32_t>(keyed.size()));
    // Offsets count from the first entry, not from the start of the header. With two 12-byte
    // entries and the texts "ab" and "c", the offsets are 24 and 24 + 4 + 2 = 30, and the lengths
    // 4 and 2.
    auto offset = static_cast<std::uint32_t>(keyed.size() * Entry::kSize); // texts follow the entries
    for (const Keyed& k : keyed) {
        const auto length = static_cast<std::uint32_t>(k.entry->text.size() * 2);
        putU32(out, k.key);
        putU32(out, offset);
        putU32(out, length);
        offset += length + 2;
    }
    for (const Keyed& k : keyed) {
        for (char16_t unit : k.entry->text) {
            out.push_back(static_cast<std::uint8_t>(unit));
            out.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        // The closing zero unit, which the step of length + 2 above has already allowed for.
        out.push_back(0);
        out.push_back(0);
    }
    return table;
}

} // namespace L10nCompile
