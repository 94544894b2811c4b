/*
 * Poses a gate from the wall planner's handle of the same index. place() lets the construction
 * proxy refresh that handle, then reads its point and heading and sets the owner's transform. The
 * timer repeats this only while the handle is the selected one, so the other gates stay where they
 * were last placed.
 */
#include "client/View/Object/GatePreviewComponent.h"

#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/ObjectDecorations.h"
#include "components/Messages.h"
#include "components/Object.h"

namespace Client {

namespace {

// Gives null when the client or its proxy set is absent, so callers test one pointer for both.
UiProxyConstruction* constructionOf(ClientData* client)
{
    UiProxySet* proxies = client != nullptr ? client->getUiProxies() : nullptr;
    return proxies != nullptr ? &proxies->construction() : nullptr;
}

} // namespace

GatePreviewComponent::GatePreviewComponent(std::uint8_t gate, ClientData* client)
    : LogicInterface(kClassName), m_gate(gate), m_client(client)
{
}

GatePreviewComponent::~GatePreviewComponent() = default;

void GatePreviewComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(Components::MsgTimer::kId);
}

void GatePreviewComponent::place()
{
    UiProxyConstruction* construction = constructionOf(m_client);
    // The range test must come before the gate number indexes the planner's handle arrays.
    if (construction == nullptr || owner() == nullptr || m_gate >= UiWallPlanner::kHandles) {
        return;
    }
    // While planning the selected end point follows the cursor first.
    construction->handlePreview(m_gate);
    // Read after the preview call, so it holds the refreshed point; its y is the map's z.
    const Database::Vector2 gate = construction->wallPlanner().handlePoints[m_gate];
    const float heading = construction->wallPlanner().handleBoxes[m_gate].heading();
    ComponentSupport::setPose(owner(), ComponentSupport::mapToWorld(m_client, {gate.x, 0.0f, gate.y, 0.0f}),
                              ComponentSupport::aboutVertical(heading));
}

void GatePreviewComponent::onMessage(const Core::Message& message)
{
    const UiProxyConstruction* construction = constructionOf(m_client);
    // A construction proxy that is not null also proves that m_client is set, which the signal
    // lookup below relies on.
    if (message.id() != Components::MsgTimer::kId || construction == nullptr || owner() == nullptr ||
        construction->wallPlanner().selectedHandle != m_gate) {
        return;
    }
    place();
    // Follows place() because the parameter has to match the transform just set.
    ObjectDecorations::updateFlatTransform(owner());
    if (const GuiSignalDispatcher* signals = m_client->getGuiSignals()) {
        // Goes out on each timer tick while this gate is selected, whether or not it moved.
        signals->send(GuiSignalId::GatePreview, 0, 0, 0);
    }
}

} // namespace Client
