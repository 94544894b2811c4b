#pragma once
#include "database/Geometry/Vector4.h"

#include <array>
#include <cstdint>

namespace Shared {

class IniValues;

// The start pose, speeds, distance and angle limits and movement bounds of one camera.
struct CameraView {
    static constexpr std::uint32_t kLayoutVersion = 1; // 0 lacks the rotation limits

    // The default bounds: the reals 0xFF7FFFEE and 0x7F7FFFEE, just inside the largest finite ones.
    static const float kLowestPos;
    static const float kHighestPos;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        // The first vector has no version byte of its own.
        v.field(self.position.x, self.position.y, self.position.z, self.position.w);
        v.field(self.target, self.moveSpeed, self.turnSpeed, self.zoomSpeed, self.zoomStep, self.minDist,
                self.maxDist, self.axis, self.minPos, self.maxPos, self.minPos1, self.maxPos1, self.nearDist,
                self.farDist, self.fov);
        v.since(version, 1, self.rotXMin, 0.0f);
        v.since(version, 1, self.rotXMax, 0.0f);
    }

    Database::Vector4 position;
    Database::Vector4 target;
    float moveSpeed = 0.0f;
    float turnSpeed = 0.0f;
    float zoomSpeed = 0.0f;
    float zoomStep = 0.0f;
    float minDist = 0.0f;
    float maxDist = 0.0f;
    Database::Vector4 axis;
    Database::Vector4 minPos;
    Database::Vector4 maxPos;
    Database::Vector4 minPos1;
    Database::Vector4 maxPos1;
    float nearDist = 0.0f;
    float farDist = 0.0f;
    float fov = 0.0f;
    float rotXMin = 0.0f; // radians
    float rotXMax = 0.0f;
};

// The five cameras of the client ("/ini/cameradata.ini"); all zero until read.
struct CameraViewData {
    enum View : std::size_t { SeaMapView, TownView, SeaBattleView, FreeMove, ShipyardPreview, kViews };
    static const std::array<const char*, kViews> kSections;

    void read(const IniValues& ini);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.views);
    }

    std::array<CameraView, kViews> views = {};
};

} // namespace Shared
