// "/ini/contextparameter.ini": the shader parameters that every view shares, their curves over
// the year (sea map, towns) and over the day (sea battles), and the parameter sets that bind
// parameters to curves: one per view, and one per weather kind that the town lays over its own.
#include "Files.h"
#include "IniText.h"

#include <array>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace Worldgen {

namespace {

// Builds the text from constant tables in three numbered runs of sections: parameters, curves,
// parameter sets. The fixed curves and view sets are copied first, addWeather appends the weather
// kinds' curves and sets to the copies, and only then are both lists written. Sets refer to
// parameters and curves by name, so the order in the tables decides the section numbers but not
// which curve a parameter gets. Nothing here checks the names: one in a set must match an entry of
// this list or a curve exactly.
const std::array<const char*, 10> kParameters = {
    "g_light0Dir", "g_sunColor", "g_ambientColor",        "g_fogColor",    "g_waterColor",
    "g_waterData", "g_wind",     "g_cameraPositionDelta", "g_iconAnimate", "g_weatherData",
};

// One curve: sample times from 0 to 1 and a four-float value per sample.
struct Curve {
    std::string name;
    // Ascending, with one entry for each entry of values: the sample count is written from this
    // list, the rows from the other.
    std::vector<double> times;
    std::vector<std::array<double, 4>> values;
};

// Year curves start in deep winter (0), pass spring, midsummer (0.5) and autumn and close the
// year where they began; day curves start at midnight.
const std::vector<Curve>& curves()
{
    // Each curve with several samples repeats its first value at time 1, so the year or day closes
    // without a jump; a change to the first sample belongs in the last one too. The light
    // directions have a length of about 1 and 0 as their fourth value.
    static const std::vector<Curve> kCurves = {
        {"year_light_dir",
         {0, 0.25, 0.5, 0.75, 1},
         {{{-0.6, -0.45, 0.66, 0}},
          {{-0.45, -0.7, 0.55, 0}},
          {{-0.3, -0.9, 0.32, 0}},
          {{-0.45, -0.7, 0.55, 0}},
          {{-0.6, -0.45, 0.66, 0}}}},
        {"year_sun_color",
         {0, 0.25, 0.5, 0.75, 1},
         {{{0.85, 0.88, 1, 1}}, {{1, 0.97, 0.9, 1}}, {{1, 0.95, 0.82, 1}}, {{1, 0.88, 0.72, 1}}, {{0.85, 0.88, 1, 1}}}},
        {"year_ambient",
         {0, 0.25, 0.5, 0.75, 1},
         {{{0.42, 0.45, 0.52, 1}},
          {{0.4, 0.42, 0.4, 1}},
          {{0.38, 0.38, 0.34, 1}},
          {{0.4, 0.37, 0.33, 1}},
          {{0.42, 0.45, 0.52, 1}}}},
        {"year_fog",
         {0, 0.25, 0.5, 0.75, 1},
         {{{0.72, 0.76, 0.82, 1}},
          {{0.75, 0.78, 0.8, 1}},
          {{0.8, 0.82, 0.85, 1}},
          {{0.7, 0.7, 0.72, 1}},
          {{0.72, 0.76, 0.82, 1}}}},
        {"year_water_sea",
         {0, 0.5, 1},
         {{{0.09, 0.18, 0.26, 1}}, {{0.12, 0.26, 0.33, 1}}, {{0.09, 0.18, 0.26, 1}}}},
        {"year_water_town",
         {0, 0.25, 0.5, 0.75, 1},
         {{{0.16, 0.27, 0.32, 1}},
          {{0.18, 0.33, 0.36, 1}},
          {{0.2, 0.38, 0.4, 1}},
          {{0.17, 0.3, 0.33, 1}},
          {{0.16, 0.27, 0.32, 1}}}},
        // Water level, wave scale, wave speed and reflection strength: the same all year.
        {"town_water_data", {0}, {{{0, 0.6, 0.04, 1}}}},
        {"day_light_dir",
         {0, 0.25, 0.5, 0.75, 1},
         {{{0.2, -0.6, 0.77, 0}},
          {{-0.85, -0.3, 0.43, 0}},
          {{-0.25, -0.93, 0.27, 0}},
          {{0.85, -0.3, 0.43, 0}},
          {{0.2, -0.6, 0.77, 0}}}},
        {"day_sun_color",
         {0, 0.25, 0.5, 0.75, 1},
         {{{0.3, 0.35, 0.5, 1}}, {{1, 0.8, 0.6, 1}}, {{1, 0.97, 0.9, 1}}, {{1, 0.7, 0.5, 1}}, {{0.3, 0.35, 0.5, 1}}}},
        {"day_ambient",
         {0, 0.25, 0.5, 0.75, 1},
         {{{0.12, 0.14, 0.2, 1}},
          {{0.35, 0.33, 0.32, 1}},
          {{0.42, 0.42, 0.4, 1}},
          {{0.33, 0.3, 0.3, 1}},
          {{0.12, 0.14, 0.2, 1}}}},
        {"day_water",
         {0, 0.25, 0.5, 0.75, 1},
         {{{0.03, 0.06, 0.1, 1}},
          {{0.12, 0.2, 0.26, 1}},
          {{0.12, 0.26, 0.33, 1}},
          {{0.14, 0.18, 0.22, 1}},
          {{0.03, 0.06, 0.1, 1}}}},
    };
    return kCurves;
}

// A parameter set: pairs of parameter and curve.
struct Binding {
    std::string parameter;
    std::string curve;
};

// One ParameterSet section to be written; the position of a binding in the list becomes the number
// of its Param key.
struct ParameterSetText {
    std::string name;
    std::vector<Binding> bindings;
};

const std::array<ParameterSetText, 3> kViewSets = {{
    {"set_sea_map",
     {{"g_light0Dir", "year_light_dir"},
      {"g_sunColor", "year_sun_color"},
      {"g_ambientColor", "year_ambient"},
      {"g_waterColor", "year_water_sea"},
      {"g_fogColor", "year_fog"}}},
    {"set_default_town",
     {{"g_light0Dir", "year_light_dir"},
      {"g_sunColor", "year_sun_color"},
      {"g_ambientColor", "year_ambient"},
      {"g_waterColor", "year_water_town"},
      {"g_fogColor", "year_fog"},
      {"g_waterData", "town_water_data"}}},
    {"set_sea_battle",
     {{"g_light0Dir", "day_light_dir"},
      {"g_sunColor", "day_sun_color"},
      {"g_ambientColor", "day_ambient"},
      {"g_waterColor", "day_water"}}},
}};

// The weather kinds' curves, one value all year each, and their sets.
void addWeather(std::vector<Curve>& curves, std::vector<ParameterSetText>& sets)
{
    for (const WeatherLook& look : weatherLooks()) {
        // A std::string, because the suffixes below cannot be added to a plain character pointer.
        const std::string set = look.set;
        const std::pair<const char*, const std::array<double, 4>*> parts[] = {
            {"g_sunColor", &look.sun}, {"g_ambientColor", &look.ambient}, {"g_fogColor", &look.fog},
            {"g_weatherData", &look.data}};
        // Runs parallel to parts: entry i names the curve that holds the value of parts[i], so
        // both need the same length and order.
        const char* suffixes[] = {"_sun", "_ambient", "_fog", "_data"};
        ParameterSetText text{look.set, {}};
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            // The single sample at time 0 makes the value constant. With eleven fixed curves
            // ahead, look n has the curves 11 + 4n to 14 + 4n; the fog of the second look (n = 1)
            // is TimeData17.
            curves.push_back({set + suffixes[i], {0}, {*parts[i].second}});
            // Taking the name from the curve just added keeps the two equal. The binding holds its
            // own copy, so later growth of the curve list does not touch it.
            text.bindings.push_back({parts[i].first, curves.back().name});
        }
        sets.push_back(std::move(text));
    }
}

} // namespace

std::string contextParameterIni()
{
    IniText ini;
    ini.comment("Shader parameters of the views and their curves, written by scripts/worldgen.");
    ini.comment("Curves run over the year (0 deep winter, 0.5 midsummer) or the day (0 midnight).");
    for (std::size_t i = 0; i < kParameters.size(); ++i) {
        ini.section(format("Parameter%zu", i));
        ini.key("Name", kParameters[i]);
        ini.key("Type", "vector");
    }
    // Copies, since addWeather appends: the shared tables stay as they are, and a second call does
    // not add the weather twice.
    std::vector<Curve> all = curves();
    std::vector<ParameterSetText> sets(kViewSets.begin(), kViewSets.end());
    addWeather(all, sets);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Curve& curve = all[i];
        ini.section(format("TimeData%zu", i));
        ini.key("Name", curve.name);
        ini.key("Samples", static_cast<std::int64_t>(curve.times.size()));
        // A constant curve such as town_water_data has no Time key, just Samples 1 and one value
        // in each row.
        if (curve.times.size() > 1) {
            ini.keyReals("Time", curve.times);
        }
        // Turns the table round: a curve stores four floats per sample, but each row lists one
        // component over all samples. For year_water_sea, Row0 gets 0.09, 0.12, 0.09 and Row3 gets
        // 1, 1, 1.
        for (std::size_t row = 0; row < 4; ++row) {
            std::vector<double> values;
            for (const auto& value : curve.values) {
                values.push_back(value[row]);
            }
            ini.keyReals(format("Row%zu", row), values);
        }
    }
    for (std::size_t i = 0; i < sets.size(); ++i) {
        ini.section(format("ParameterSet%zu", i));
        ini.key("Name", sets[i].name);
        for (std::size_t b = 0; b < sets[i].bindings.size(); ++b) {
            const Binding& binding = sets[i].bindings[b];
            // The numbers restart at 0 in each set. Param3 of set_sea_map gets "g_waterColor,
            // year_water_sea".
            ini.key(format("Param%zu", b), binding.parameter + ", " + binding.curve);
        }
    }
    return ini.text();
}

} // namespace Worldgen
