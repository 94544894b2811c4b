#pragma once
// The text of each rule-table file the generator authors.
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Worldgen {

// How a weather kind colours a town, the same all year: the sunlight, the ambient light, the
// fog, and the weather data (rain, snow, cloud cover, wind strength, each 0 to 1), under the
// name of the kind's parameter set.
struct WeatherLook {
    const char* set;
    std::array<double, 4> sun;
    std::array<double, 4> ambient;
    std::array<double, 4> fog;
    std::array<double, 4> data;
};
// One per weather kind, in the kinds' order.
const std::vector<WeatherLook>& weatherLooks();

std::string townListIni();
std::string townPosIni();
std::string tradeSystemIni();
std::string buildingsIni();
std::string gamePlayIni();
std::string shipDataIni();
std::string seaBattleIni();
std::string playerDataIni();
std::string expeditionIni();
std::string weatherIni();
std::string cameraDataIni();
std::string historyIni();
std::string obstaclesIni();
std::string hideoutIni();
std::string seaMapDataIni();
std::string highwayIni();
std::string researchIni();
std::string missionsIni();
std::string townBattleIni();
// The sources of the client configuration.
std::string contextParameterIni();
std::string clientIni();
std::string critterIni();
std::string animationIni();
std::string subtitlesIni();
// The boot image of every locale ("vl_bootup.dds").
std::string bootImageDds();
// The main menu's logo and background of every locale ("vl_logo.dds", "vl_bg.dds").
std::string menuLogoDds();
std::string menuBackgroundDds();
// The render-target sources of the five sets, by their path below "rendertarget".
std::vector<std::pair<std::string, std::string>> renderTargetSources();
// The state-block sources, by their name in "shader".
std::vector<std::pair<std::string, std::string>> stateBlockSources();
// The four mouse cursors by their file names below "ui/cursors".
std::vector<std::pair<std::string, std::string>> cursorImages();
// The renderer's global shader constant tables.
std::string vertexShaderConstants();
std::string pixelShaderConstants();
// The effect of the renderer's default shaders.
std::string defaultEffect();

// String-table entries ("ID = text") of the generator's block, per language.
std::vector<std::string> historyTexts(bool german);
std::vector<std::string> nameTexts(bool german);

} // namespace Worldgen
