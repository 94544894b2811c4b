/*
 * Fills the camera table from an ini document, one section per camera. CameraViewData::read walks
 * the section list and the views in step, passing a default along with each key it asks for. The
 * bounds depend on each other: the second pair falls back to the first, so the first must be read
 * before it.
 */
#include "shared/Data/Files/CameraViewData.h"

#include "shared/Data/Files/IniValues.h"

#include <bit>

namespace Shared {

const float CameraView::kLowestPos = std::bit_cast<float>(0xFF7FFFEEu);
const float CameraView::kHighestPos = std::bit_cast<float>(0x7F7FFFEEu);

// A name's position here is its view's index in views, so the order must match the View enum.
const std::array<const char*, CameraViewData::kViews> CameraViewData::kSections = {
    "SeaMapView", "TownView", "SeaBattleView", "FreeMove", "ShipyardPreview",
};

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

Database::Vector4 vector(const IniValues& ini, const char* section, const char* key, float fallback)
{
    std::array<float, 4> values = {};
    ini.reals(section, key, values, fallback);
    return {values[0], values[1], values[2], values[3]};
}

} // namespace

void CameraViewData::read(const IniValues& ini)
{
    for (std::size_t index = 0; index < kViews; ++index) {
        const char* section = kSections[index];
        CameraView& view = views[index];
        view.position = vector(ini, section, "Position", 0.0f);
        view.target = vector(ini, section, "Target", 0.0f);
        view.moveSpeed = ini.realValue(section, "MoveSpeed", 10.0f);
        view.turnSpeed = ini.realValue(section, "TurnSpeed", 0.05f);
        view.zoomSpeed = ini.realValue(section, "ZoomSpeed", 4.0f);
        view.zoomStep = ini.realValue(section, "ZoomStep", 0.1f);
        view.minDist = ini.realValue(section, "MinDist", 10.0f);
        view.maxDist = ini.realValue(section, "MaxDist", 20.0f);
        view.axis = vector(ini, section, "Axis", 0.0f);
        view.minPos = vector(ini, section, "MinPos", CameraView::kLowestPos);
        view.maxPos = vector(ini, section, "MaxPos", CameraView::kHighestPos);
        // A section with MinPos alone confines both pairs alike. Once MinPos1 exists, its fallback
        // is 0 and no longer the wide default bound.
        view.minPos1 = ini.has(section, "MinPos1") ? vector(ini, section, "MinPos1", 0.0f) : view.minPos;
        view.maxPos1 = ini.has(section, "MaxPos1") ? vector(ini, section, "MaxPos1", 0.0f) : view.maxPos;
        view.nearDist = ini.realValue(section, "NearDist", 10.0f);
        view.farDist = ini.realValue(section, "FarDist", 20.0f);
        view.fov = ini.realValue(section, "Fov", 90.0f);
        // The factor covers the fallback too: 1 and 89 degrees become about 0.0175 and 1.5533
        // radians. The fov above is stored as read.
        view.rotXMin = ini.realValue(section, "RotXMin", 1.0f) * kRadiansPerDegree;
        view.rotXMax = ini.realValue(section, "RotXMax", 89.0f) * kRadiansPerDegree;
    }
}

} // namespace Shared
