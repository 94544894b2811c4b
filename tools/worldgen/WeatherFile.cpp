// "/ini/weather.ini": the eleven kinds of weather, each with the mesh the town shows while it lasts
// (none for a clear sky), its parameter set and how many days it takes to come and to go.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

// Writes the weather ini text by joining two tables row by row. weatherIni walks the kinds in
// kKinds and takes the parameter set name for each from the same position in weatherLooks, so
// nothing but the order ties a kind to its look. A row added, dropped or moved in one table needs
// the same change in the other. The light, fog and weather numbers of a look are not written here,
// only its set name.
struct Kind {
    const char* section;
    const char* mesh; // the asset drawn over the town; empty for none
    double fadeIn;    // days
    double fadeOut;
};

// The position is the link: row 5, "Rain", gets look 5, "weather_rain". Meshes may repeat, as
// "weather_clouds" does for Cloudy0 and Icecloud, so a mesh name does not identify a kind.
const std::array<Kind, 11> kKinds = {{
    {"Drought", "", 20, 20},
    {"Sun0", "", 10, 10},
    {"Sun1", "", 10, 10},
    {"Cloudy0", "weather_clouds", 12, 12},
    {"Cloudy1", "weather_overcast", 15, 15},
    {"Rain", "weather_rain", 8, 12},
    {"Stormy", "weather_storm", 5, 15},
    {"Icesun", "", 20, 20},
    {"Icecloud", "weather_clouds", 20, 20},
    {"Snow", "weather_snow", 10, 15},
    {"Snowstorm", "weather_blizzard", 6, 15},
}};

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<WeatherLook>& weatherLooks()
{
    // Set, sunlight, ambient light; fog, weather data.
    static const std::vector<WeatherLook> kLooks = {
        {"weather_drought", {{1, 0.92, 0.75, 1}}, {{0.45, 0.4, 0.32, 1}},
         {{0.85, 0.8, 0.68, 1}}, {{0, 0, 0, 0.1}}},
        {"weather_sun_clear", {{1, 0.97, 0.9, 1}}, {{0.4, 0.42, 0.45, 1}},
         {{0.78, 0.84, 0.92, 1}}, {{0, 0, 0, 0.2}}},
        {"weather_sun_fair", {{0.97, 0.94, 0.88, 1}}, {{0.4, 0.41, 0.43, 1}},
         {{0.76, 0.8, 0.86, 1}}, {{0, 0, 0.2, 0.3}}},
        {"weather_cloud_light", {{0.8, 0.8, 0.8, 1}}, {{0.42, 0.43, 0.45, 1}},
         {{0.72, 0.74, 0.78, 1}}, {{0, 0, 0.5, 0.4}}},
        {"weather_cloud_heavy", {{0.55, 0.57, 0.6, 1}}, {{0.4, 0.41, 0.44, 1}},
         {{0.62, 0.64, 0.67, 1}}, {{0, 0, 0.9, 0.5}}},
        {"weather_rain", {{0.45, 0.47, 0.52, 1}}, {{0.33, 0.35, 0.4, 1}},
         {{0.52, 0.55, 0.6, 1}}, {{0.7, 0, 1, 0.6}}},
        {"weather_storm", {{0.3, 0.32, 0.38, 1}}, {{0.25, 0.27, 0.32, 1}},
         {{0.4, 0.42, 0.47, 1}}, {{1, 0, 1, 1}}},
        {"weather_ice_sun", {{0.95, 0.97, 1, 1}}, {{0.45, 0.48, 0.55, 1}},
         {{0.85, 0.9, 0.97, 1}}, {{0, 0, 0.1, 0.2}}},
        {"weather_ice_cloud", {{0.7, 0.73, 0.8, 1}}, {{0.42, 0.45, 0.52, 1}},
         {{0.75, 0.78, 0.85, 1}}, {{0, 0, 0.7, 0.4}}},
        {"weather_snow", {{0.65, 0.68, 0.75, 1}}, {{0.5, 0.52, 0.58, 1}},
         {{0.82, 0.84, 0.88, 1}}, {{0, 0.6, 1, 0.4}}},
        {"weather_snowstorm", {{0.45, 0.47, 0.52, 1}}, {{0.45, 0.47, 0.52, 1}},
         {{0.85, 0.86, 0.88, 1}}, {{0, 1, 1, 1}}},
    };
    return kLooks;
}

std::string weatherIni()
{
    IniText ini;
    ini.comment("Weather kinds, written by scripts/worldgen: the mesh shown over the town (none when empty),");
    ini.comment("the parameter set of /ini/contextparameter.ini, and the fade-in and fade-out in days.");
    const std::vector<WeatherLook>& looks = weatherLooks();
    // The count comes from kKinds alone and looks[i] is not bounds-checked, so weatherLooks needs
    // at least as many rows, now 11 in both.
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        const Kind& kind = kKinds[i];
        ini.section(kind.section);
        ini.key("Name", kind.mesh);
        ini.key("Set", looks[i].set);
        ini.keyReal("FadeIn", kind.fadeIn);
        ini.keyReal("FadeOut", kind.fadeOut);
    }
    return ini.text();
}

} // namespace Worldgen
