#pragma once
#include "components/Component.h"
#include "components/Messages.h"
#include "core/RefPtr.h"
#include "platform/animation/QsTransform.h"
#include "platform/animation/Transform.h"
#include "platform/kit/Matrix4.h"
#include "render/Batch.h"
#include "render/MatrixParameter.h"
#include "render/Unit.h"
#include "render/VectorArrayParameter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Render {
class Device;
} // namespace Render

namespace Components {

struct AssetMeshGroup;

// One render unit of a renderable: the buckets it is drawn in (bit i: batch i; 0: every batch), the
// node whose matrix places it and its "g_World" parameter.
struct RenderUnitEntry {
    std::uint32_t buckets = 0;
    std::int32_t nodeIndex = 0;
    Core::RefPtr<Render::Unit> unit;
    Core::RefPtr<Render::MatrixParameter> worldParameter;
};

// The bones of a skinned unit: each bone's inverse bind matrix and the node it follows, and the
// palette the unit's shader reads, three vectors per bone.
struct SkinBinding {
    std::vector<kit::Matrix4> inverseBindMatrices;
    std::vector<const char*> boneNames;  // interned
    std::vector<std::int32_t> boneNodes; // parallel to boneNames
    Core::RefPtr<Render::VectorArrayParameter> palette;
};

// What draws a scene object, stored under "RenderableInterface": its render units, its node
// hierarchy as object-space matrices and the skins that turn node matrices into bone palettes.
// Attachments, effects and skeletons find nodes and write node matrices through it.
//
// Matrices are the kit's row vectors (p' = p × M). A product written with column vectors (A · B) is
// ours reversed (B × A): a unit's "g_World" is node × object, stored in the parameter in the
// shaders' register form (its transpose, the translation in the fourth column).
class RenderableInterface : public Component {
public:
    static constexpr const char* kInterfaceName = "RenderableInterface";

    ~RenderableInterface() override;

    virtual std::uint32_t nodeCount() const = 0;
    // Interned; none past the node count.
    virtual const char* nodeName(std::uint32_t index) const = 0;
    // The object-space matrix of the node; the identity past the node count.
    virtual const kit::Matrix4& nodeMatrix(std::uint32_t index) const = 0;
    // Each stores the node's matrix (nothing past the node count), then updates the world matrices
    // and posts MsgRenderableTransformsChanged to the object.
    virtual void setNodeMatrix(std::uint32_t index, const kit::Matrix4& matrix) = 0;
    virtual void setNodeTransform(std::uint32_t index, const anim::Transform& transform) = 0;
    virtual void setNodeQsTransform(std::uint32_t index, const anim::QsTransform& transform) = 0;
    // Stores the matrices from the first node on (those past the node count are left out), then
    // updates once as above.
    virtual void setNodeMatrices(std::uint32_t first, std::span<const kit::Matrix4> matrices) = 0;

    virtual std::uint32_t unitCount() const = 0;
    virtual Render::Unit* unit(std::uint32_t index) const = 0;
    virtual std::uint32_t unitBuckets(std::uint32_t index) const = 0;
    virtual std::int32_t unitNodeIndex(std::uint32_t index) const = 0;

    virtual std::uint32_t skinCount() const = 0;
    virtual const std::vector<const char*>& skinBoneNames(std::uint32_t index) const = 0;
    virtual const SkinBinding& skin(std::uint32_t index) const = 0;

    virtual bool isHidden() const = 0;
    // A hidden renderable draws nothing and updates no palettes; the subscriptions follow.
    virtual void setHidden(bool hidden) = 0;
    // Adds every unit to the batches of its buckets (batch i for bucket i); nothing when hidden.
    virtual void submit(std::span<Render::Batch* const> batches) = 0;

    // Replaces the nodes: their object-space matrices and names, one name per matrix.
    virtual void setNodes(std::span<const kit::Matrix4> matrices, std::span<const char* const> names) = 0;
    // Adds the unit (counted) placed by the node, with its world matrix under the parameter name;
    // the entry's index.
    virtual std::uint32_t addUnit(std::uint32_t buckets, std::int32_t nodeIndex, Render::Unit* unit,
                                  const char* parameterName) = 0;
    // Gives the entry's unit a bone palette under the parameter name: one bone per inverse bind
    // matrix, each following the node of its name (node 0 when none has it).
    virtual void addSkin(std::uint32_t entryIndex, std::span<const kit::Matrix4> inverseBindMatrices,
                         std::span<const char* const> boneNames, const char* parameterName) = 0;
    // Adds the other renderable's units, placed by the node of the name (node 0 when none has it).
    virtual void copyUnits(const char* nodeName, const RenderableInterface& source) = 0;

    // The first node of the name (compared interned); 0 when none has it.
    std::uint32_t findNode(const char* name) const;

protected:
    explicit RenderableInterface(const char* className);
};

class RenderMeshComponent final : public RenderableInterface {
public:
    static constexpr const char* kClassName = "RenderMeshComponent";
    static constexpr const char* kWorldName = "g_World";
    static constexpr const char* kSkeletonName = "g_Skeleton";
    // Palette vectors per bone: the first three columns of the bone's matrix.
    static constexpr std::uint32_t kVectorsPerBone = 3;
    // The box given to the visible component when the units' meshes tell none.
    static constexpr float kDefaultHalfExtent = 0.5f;

    RenderMeshComponent();
    ~RenderMeshComponent() override;

    void onMessage(const Core::Message& message) override;
    // The owner's position messages; the container's timer too while skinned and shown.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
    // Readdresses the transforms message to the object.
    void attach(Object* object, Core::MessageQueue* queue) override;

    std::uint32_t nodeCount() const override;
    const char* nodeName(std::uint32_t index) const override;
    const kit::Matrix4& nodeMatrix(std::uint32_t index) const override;
    void setNodeMatrix(std::uint32_t index, const kit::Matrix4& matrix) override;
    void setNodeTransform(std::uint32_t index, const anim::Transform& transform) override;
    void setNodeQsTransform(std::uint32_t index, const anim::QsTransform& transform) override;
    void setNodeMatrices(std::uint32_t first, std::span<const kit::Matrix4> matrices) override;

    std::uint32_t unitCount() const override;
    Render::Unit* unit(std::uint32_t index) const override;
    std::uint32_t unitBuckets(std::uint32_t index) const override;
    std::int32_t unitNodeIndex(std::uint32_t index) const override;

    std::uint32_t skinCount() const override;
    const std::vector<const char*>& skinBoneNames(std::uint32_t index) const override;
    const SkinBinding& skin(std::uint32_t index) const override;

    bool isHidden() const override;
    void setHidden(bool hidden) override;
    void submit(std::span<Render::Batch* const> batches) override;

    void setNodes(std::span<const kit::Matrix4> matrices, std::span<const char* const> names) override;
    std::uint32_t addUnit(std::uint32_t buckets, std::int32_t nodeIndex, Render::Unit* unit,
                          const char* parameterName) override;
    void addSkin(std::uint32_t entryIndex, std::span<const kit::Matrix4> inverseBindMatrices,
                 std::span<const char* const> boneNames, const char* parameterName) override;
    void copyUnits(const char* nodeName, const RenderableInterface& source) override;

private:
    // The node's matrix, the identity for an index outside the nodes.
    const kit::Matrix4& matrixOf(std::int32_t nodeIndex) const;
    // Marks the matrices changed and updates at once.
    void recompute();
    // The owner's transform as a matrix; the identity without an owner.
    kit::Matrix4 ownerMatrix() const;
    // Writes the skin's palette for the base matrix (object space: the identity).
    void writePalette(SkinBinding& skin, const kit::Matrix4& base);
    void postTransformsChanged();

    std::vector<RenderUnitEntry> m_units;
    std::vector<kit::Matrix4> m_nodeMatrices;
    std::vector<const char*> m_nodeNames;
    std::vector<SkinBinding> m_skins;
    bool m_hidden = false;
    bool m_matricesDirty = true;
    bool m_boundsPending = true;
    Core::RefPtr<MsgRenderableTransformsChanged> m_transformsChanged;
};

// A renderable built from the group's last render mesh: its nodes, and one unit per geometry whose
// section has a material in the group (skinned where the node has a skin). None when the group has
// no render mesh that was read.
Core::RefPtr<RenderMeshComponent> createRenderMeshComponent(const AssetMeshGroup& group, Render::Device* device);

} // namespace Components
