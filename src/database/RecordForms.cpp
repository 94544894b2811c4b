/*
 * Writes and reads wide text as a version byte, a unit count and the units. The count includes the
 * terminating 0, so "ab" is stored with count 3.
 */
#include "database/RecordForms.h"

namespace Database {

void saveWideText(BinaryOutArchive& out, const Core::WideString& text)
{
    saveVersion(out);
    const auto count = static_cast<std::uint32_t>(text.size());
    out.saveScalar(count);
    if (count > 1) {
        for (const char16_t unit : text.units()) {
            out.saveScalar(unit);
        }
    }
}

void loadWideText(BinaryInArchive& in, Core::WideString& text)
{
    loadVersion(in);
    const auto stored = in.loadScalar<std::uint32_t>();
    if (stored <= 1) {
        return;
    }
    const std::uint32_t count = in.admitCount(stored, sizeof(char16_t));
    // Tested again on the admitted count, since units.back() below needs a non-empty vector.
    if (count <= 1) {
        return;
    }
    std::vector<char16_t> units;
    units.reserve(in.capacityFor(count, sizeof(char16_t)));
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        units.push_back(in.loadScalar<char16_t>());
    }
    // Units are gathered in a local vector, so a failed read leaves the text unchanged.
    if (in.failed()) {
        return;
    }
    // Forces the terminator whatever the last stored unit was.
    units.back() = u'\0';
    text.units() = std::move(units);
}

} // namespace Database
