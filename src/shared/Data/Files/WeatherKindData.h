#pragma once
#include <array>
#include <cstdint>
#include <utility>

namespace Shared {

class IniValues;

// One kind of weather: the mesh asset shown over a town while it lasts, its parameter set, and
// how many days it takes to come and to go.
struct WeatherKind {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.name, self.set, self.fadeIn, self.fadeOut);
    }

    const char* name = nullptr; // the mesh asset, interned; empty for none, null without a section
    const char* set = nullptr;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};

// The eleven kinds of weather ("/ini/weather.ini"), numbered by their place in kSections.
struct WeatherKindData {
    static constexpr std::size_t kKinds = 11;
    static const std::array<const char*, kKinds> kSections;

    void read(const IniValues& ini);

    // Eleven entries, each behind its own version byte, and no count.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        [&]<std::size_t... I>(std::index_sequence<I...>) { v.field(self.kinds[I]...); }(std::make_index_sequence<kKinds>{});
    }

    std::array<WeatherKind, kKinds> kinds = {};
};

} // namespace Shared
