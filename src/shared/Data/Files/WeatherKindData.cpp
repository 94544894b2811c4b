/*
 * Reads one ini section per kind of weather into the entry at the same index, interning its texts
 * through the shared string database.
 */
#include "shared/Data/Files/WeatherKindData.h"

#include "core/StringDatabase.h"
#include "shared/Data/Files/IniValues.h"

namespace Shared {

const std::array<const char*, WeatherKindData::kKinds> WeatherKindData::kSections = {
    "Drought", "Sun0", "Sun1", "Cloudy0", "Cloudy1", "Rain", "Stormy", "Icesun", "Icecloud", "Snow", "Snowstorm",
};

void WeatherKindData::read(const IniValues& ini)
{
    Core::StringDatabase& strings = *Core::StringDatabase::instance();
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        const char* section = kSections[kind];
        WeatherKind& entry = kinds[kind];
        // Without this reset a second read would keep the old pointers wherever the new ini lacks
        // a key.
        entry = WeatherKind{};
        // An absent key leaves the pointer null, while a key present without text gives an
        // interned empty string.
        if (ini.has(section, "Name")) {
            entry.name = strings.intern(ini.text(section, "Name", "").c_str());
        }
        if (ini.has(section, "Set")) {
            entry.set = strings.intern(ini.text(section, "Set", "").c_str());
        }
        entry.fadeIn = ini.realValue(section, "FadeIn", 0.0f);
        entry.fadeOut = ini.realValue(section, "FadeOut", 0.0f);
    }
}

} // namespace Shared
