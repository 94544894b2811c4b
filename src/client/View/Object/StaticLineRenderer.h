#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Vector4.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Render {
class Batch;
class Device;
class Unit;
} // namespace Render

namespace Client {

class ClientData;

// The lines a registry draws on the ground, in four rows (groups) of polylines turned into
// ribbon meshes. Points are world x, y, z and the ribbon's half-width in w.
class StaticLineRenderer : public Core::ReferencedObjectUnchecked {
public:
    static constexpr std::uint32_t kRowCount = 4;

    // One row per given unit (up to four); rows without one take the default line material.
    StaticLineRenderer(Render::Device* device, ClientData* client, std::span<Render::Unit* const> rowUnits);
    ~StaticLineRenderer() override;

    // Rebuilds every changed row that has points; true when one was rebuilt.
    virtual bool rebuild();
    // Adds the unit of every row with points to the batch.
    virtual void submit(Render::Batch* batch);
    virtual void clearRow(std::uint32_t row);
    virtual void clearAll();
    virtual void addPolyline(std::uint32_t row, const std::vector<anim::Vector4>& points);
    // The row's "g_selectionColor".
    virtual void setColor(std::uint32_t row, const anim::Vector4& colour);
    // Nothing for a row past the last.
    virtual void setWidth(std::uint32_t row, float widthScale, float borderFraction);
};

} // namespace Client
