#include "client/View/ViewVectorParameter.h"

#include "render/Device.h"
#include "render/MsgDeviceBegin.h"

namespace Client {

ViewVectorParameter::~ViewVectorParameter() = default;

Core::RefPtr<Render::BaseParameter> ViewVectorParameter::clone() const
{
    return Core::RefPtr<Render::BaseParameter>::adopt(new ViewVectorParameter(m_name, m_value));
}

void ViewVectorParameter::connect(Render::Device* device)
{
    Core::MessageQueue* queue = device != nullptr ? device->getMessageQueue() : nullptr;
    if (queue == nullptr) {
        return;
    }
    m_frameConnection = queue->connect(Render::MsgDeviceBegin::kId, this, &ViewVectorParameter::onFrameBegin);
}

} // namespace Client
