/*
 * Stretches a wall piece's two-boned mesh between two end transforms. place() does all the work:
 * it moves the owner object onto the first end, then gives the second bone the second end as seen
 * from the first. The messages are ignored and no subscription is asked for, so new ends given by
 * setEnds show only once place() runs again.
 */
#include "client/View/Object/WallComponent.h"

#include "client/View/Object/ComponentSupport.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "platform/animation/Transform.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"

#include <cstring>

namespace Client {

namespace {

constexpr float kInverseTolerance = 1.1920929e-6f;
constexpr const char* kFirstBone = "joint1";
constexpr const char* kSecondBone = "joint2";

} // namespace

WallComponent::WallComponent(const WallPiece& piece, ClientData*) : LogicInterface("WallComponent"), m_piece(piece) {}

WallComponent::~WallComponent() = default;

void WallComponent::onMessage(const Core::Message&) {}

void WallComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

void WallComponent::place()
{
    Components::Object* object = owner();
    Components::RenderableInterface* renderable = ComponentSupport::renderableOf(object);
    // Two bones need at least two nodes; with fewer, the object is not even moved.
    if (renderable == nullptr || renderable->nodeCount() <= 1 || renderable->unitCount() == 0) {
        return;
    }
    // A singular first end has no frame to bend in: the piece keeps its shape.
    kit::Matrix4 inverseFirst = kit::identity4();
    if (!kit::invert4(m_piece.firstEnd, inverseFirst, kInverseTolerance)) {
        return;
    }
    // With row vectors, relative times firstEnd gives secondEnd again. For unrotated ends at x =
    // 10 and x = 14, relative is a shift of 4 along x.
    const kit::Matrix4 relative = kit::multiply4(m_piece.secondEnd, inverseFirst);
    object->setTransform(anim::Transform::fromMatrix(m_piece.firstEnd));
    for (std::uint32_t i = 0; i < renderable->nodeCount(); ++i) {
        const char* name = renderable->nodeName(i);
        if (name == nullptr) {
            continue;
        }
        // Nodes are matched by name, so their order in the mesh does not matter.
        if (std::strcmp(name, kFirstBone) == 0) {
            renderable->setNodeMatrix(i, kit::identity4());
        } else if (std::strcmp(name, kSecondBone) == 0) {
            renderable->setNodeMatrix(i, relative);
        }
    }
    if (m_piece.parameter) {
        for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
            Render::Unit* unit = renderable->unit(i);
            if (unit != nullptr && unit->stateSet() != nullptr) {
                unit->stateSet()->add(m_piece.parameter.get());
            }
        }
    }
    m_setUp = true;
}

} // namespace Client
