#pragma once
#include "components/Component.h"
#include "core/RefPtr.h"
#include "render/Visibility/Base.h"
#include "render/Visibility/Geometry.h"
#include "render/Visibility/MeshData.h"
#include "render/Visibility/Outline.h"
#include "render/Visibility/Visible.h"

namespace Components {

// Gives a scene object an entry in a culling structure, so that it takes part in view culling
// and picking. The component owns the entry, which reads the object's transform through a
// pointer; the object's creator adds the entry to the structure.
class VisibleInterface : public Component {
public:
    ~VisibleInterface() override;

    void attach(Object* object, Core::MessageQueue* queue) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
    // A position message of the owner: the structure files the entry anew.
    void onMessage(const Core::Message& message) override;

    virtual Visibility::Aabb localBounds() const = 0;
    virtual void setLocalBounds(const Visibility::Aabb& box) = 0;
    // Appends the entry's culling geometry in world space, in cyan.
    virtual void drawDebug(Visibility::OutlineList& lines) const = 0;
    // Not counted.
    virtual Visibility::Visible* visible() const { return m_visible.get(); }

    static constexpr Visibility::Vector4 kDebugColour{0.0f, 1.0f, 1.0f, 1.0f};

protected:
    VisibleInterface(const char* className, Core::RefPtr<Visibility::Visible> entry);

private:
    Core::RefPtr<Visibility::Visible> m_visible;
};

// A mesh entry with the object's picking triangles; it follows its object's moves.
class VisibleMeshComponent final : public VisibleInterface {
public:
    VisibleMeshComponent(Visibility::Base* structure, Visibility::MeshData* meshData);
    ~VisibleMeshComponent() override;

    Visibility::Aabb localBounds() const override;
    // The mesh decides its bounds: ignored.
    void setLocalBounds(const Visibility::Aabb&) override {}
    void drawDebug(Visibility::OutlineList& lines) const override;

    Visibility::MeshData* meshData() const { return m_meshData.get(); }

private:
    Core::RefPtr<Visibility::MeshData> m_meshData;
};

// A box entry with a local box; it reads the object's transform when it is tested.
class VisibleAabbComponent final : public VisibleInterface {
public:
    VisibleAabbComponent(Visibility::Base* structure, const Visibility::Aabb& localBox);
    ~VisibleAabbComponent() override;

    Visibility::Aabb localBounds() const override;
    void setLocalBounds(const Visibility::Aabb& box) override;
    void drawDebug(Visibility::OutlineList& lines) const override;
};

} // namespace Components
