// "/ini/cameradata.ini": the five cameras of the client with their start pose, speeds, distance
// and angle limits and the box each may move in.
#include "Files.h"
#include "IniText.h"

#include <array>
#include <cmath>
#include <vector>

namespace Worldgen {

namespace {

struct View {
    const char* section;
    std::vector<double> position;
    std::vector<double> target;
    double moveSpeed;
    double minDist;
    double maxDist;
    std::vector<double> minPos;
    std::vector<double> maxPos;
    double farDist;
    double fov;
    double rotXMin; // degrees
    double rotXMax;
};

const std::array<View, 5> kViews = {{
    {"SeaMapView", {512, 300, 256, 1}, {512, 0, 256, 1}, 40, 60, 600, {0, 40, 0, 1}, {1024, 700, 512, 1}, 2000, 60,
     30, 85},
    {"TownView", {0, 80, -120, 1}, {0, 0, 0, 1}, 12, 20, 250, {-400, 10, -400, 1}, {400, 300, 400, 1}, 1200, 55, 10,
     80},
    {"SeaBattleView", {0, 120, -200, 1}, {0, 0, 0, 1}, 20, 30, 400, {-800, 15, -800, 1}, {800, 500, 800, 1}, 1600, 60,
     15, 85},
    {"FreeMove", {0, 50, -50, 1}, {0, 0, 0, 1}, 25, 1, 1000, {-2000, 1, -2000, 1}, {2000, 1000, 2000, 1}, 4000, 70, 1,
     89},
    {"ShipyardPreview", {0, 15, -40, 1}, {0, 5, 0, 1}, 5, 15, 60, {-60, 2, -60, 1}, {60, 40, 60, 1}, 300, 45, 5, 60},
}};

// The viewing axis, eye to target, of unit length.
std::vector<double> axisOf(const View& view)
{
    std::vector<double> axis = {view.target[0] - view.position[0], view.target[1] - view.position[1],
                                view.target[2] - view.position[2]};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& component : axis) {
        component /= length;
    }
    axis.push_back(0);
    return axis;
}

// The box the target moves in, on the target's height: a camera that starts zoomed looks at
// the middle of the box.
std::vector<double> onTargetHeight(std::vector<double> corner, const View& view)
{
    corner[1] = view.target[1];
    return corner;
}

} // namespace

std::string cameraDataIni()
{
    IniText ini;
    ini.comment("Camera views, written by scripts/worldgen. Angles in degrees.");
    for (const View& view : kViews) {
        ini.section(view.section);
        ini.keyReals("Position", view.position);
        ini.keyReals("Target", view.target);
        ini.keyReal("MoveSpeed", view.moveSpeed);
        ini.keyReal("TurnSpeed", 0.05);
        ini.keyReal("ZoomSpeed", 4);
        ini.keyReal("ZoomStep", 0.1);
        ini.keyReal("MinDist", view.minDist);
        ini.keyReal("MaxDist", view.maxDist);
        ini.keyReals("Axis", axisOf(view));
        const std::vector<double> low = onTargetHeight(view.minPos, view);
        const std::vector<double> high = onTargetHeight(view.maxPos, view);
        ini.keyReals("MinPos", low);
        ini.keyReals("MaxPos", high);
        ini.keyReals("MinPos1", low);
        ini.keyReals("MaxPos1", high);
        ini.keyReal("NearDist", 1);
        ini.keyReal("FarDist", view.farDist);
        ini.keyReal("Fov", view.fov);
        ini.keyReal("RotXMin", view.rotXMin);
        ini.keyReal("RotXMax", view.rotXMax);
    }
    return ini.text();
}

} // namespace Worldgen
