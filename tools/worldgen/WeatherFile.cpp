// "/ini/weather.ini": the eleven kinds of weather, their text sets and fade times in seconds.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

struct Kind {
    const char* section;
    const char* name;
    const char* set;
    double fadeIn;
    double fadeOut;
};

const std::array<Kind, 11> kKinds = {{
    {"Drought", "drought", "weather_drought", 20, 20},
    {"Sun0", "clear", "weather_sun_clear", 10, 10},
    {"Sun1", "fair", "weather_sun_fair", 10, 10},
    {"Cloudy0", "light clouds", "weather_cloud_light", 12, 12},
    {"Cloudy1", "overcast", "weather_cloud_heavy", 15, 15},
    {"Rain", "rain", "weather_rain", 8, 12},
    {"Stormy", "storm", "weather_storm", 5, 15},
    {"Icesun", "frosty sun", "weather_ice_sun", 20, 20},
    {"Icecloud", "frosty clouds", "weather_ice_cloud", 20, 20},
    {"Snow", "snow", "weather_snow", 10, 15},
    {"Snowstorm", "blizzard", "weather_snowstorm", 6, 15},
}};

} // namespace

std::string weatherIni()
{
    IniText ini;
    ini.comment("Weather kinds, written by scripts/worldgen.");
    for (const Kind& kind : kKinds) {
        ini.section(kind.section);
        ini.key("Name", kind.name);
        ini.key("Set", kind.set);
        ini.keyReal("FadeIn", kind.fadeIn);
        ini.keyReal("FadeOut", kind.fadeOut);
    }
    return ini.text();
}

} // namespace Worldgen
