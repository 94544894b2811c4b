#pragma once
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"
#include "render/Visibility/Geometry.h"

#include <cstdint>
#include <vector>

namespace Visibility {

// One viewer's culling state: its view and projection matrices, the six view-volume planes
// derived from them, and the result of the last cull as groups of entries (made through a
// structure's factory, type name "Visibility::State").
//
// The planes come from the view-projection. Written with column vectors (M = projection · view,
// p' = M·p) plane k is built from the rows of M; our matrices are row-vector (p' = p × M), so
// that M is our view × projection and its row i is our column i.
class State : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Visibility::State";

    virtual int groupCount() const = 0;
    // Changes whenever the group's membership may have changed.
    virtual int groupStamp(int group) const = 0;
    // The object that stands for the group.
    virtual Core::ReferencedObject* groupBounds(int group) = 0;
    // Entries to reserve room for; 0 without a hint.
    virtual int groupSizeHint(int group) const = 0;
    // Appends the user data of every entry of the group.
    virtual void collectGroup(int group, std::vector<Core::ReferencedObject*>& out) const = 0;

    virtual const kit::Matrix4& view() const { return m_view; }
    // Copies the matrix and marks the planes stale.
    virtual void setView(const kit::Matrix4& view);
    virtual const kit::Matrix4& projection() const { return m_projection; }
    virtual void setProjection(const kit::Matrix4& projection);
    // Top, bottom, left, right, near (clip z ≥ 0), far, each divided by the length of its
    // normal; recomputed first when stale.
    virtual const Planes& planes();

    bool isStale() const { return m_stale; }
    // The planes of a view and projection.
    static Planes computePlanes(const kit::Matrix4& view, const kit::Matrix4& projection);

protected:
    // Identity matrices: the clip volume itself until a viewer sets its camera.
    State() = default;

private:
    kit::Matrix4 m_view = kit::identity4();
    kit::Matrix4 m_projection = kit::identity4();
    bool m_stale = true;
    Planes m_planes{};
};

} // namespace Visibility
