/*
 * Submits one pass to the device per render call. init stores the client before it asks for a
 * device, so a client can be held without a pass, and render therefore checks both before it
 * submits.
 */
#include "client/View/NoSimView.h"

#include "client/ClientData.h"
#include "render/Context.h"
#include "render/Device.h"

namespace Client {

NoSimView::NoSimView() = default;

NoSimView::~NoSimView() = default;

void NoSimView::init(ClientData* client)
{
    m_client = client;
    Render::Device* device = client != nullptr ? client->getDevice() : nullptr;
    if (device == nullptr) {
        return;
    }
    m_pass = device->create<Render::Context>();
    if (m_pass) {
        m_pass->init(device, 0, kPassName, true);
    }
}

void NoSimView::release() { m_client = nullptr; }

void NoSimView::render()
{
    if (m_client == nullptr || !m_pass) {
        return;
    }
    if (Render::Device* device = m_client->getDevice()) {
        device->submit(m_pass.get());
    }
}

} // namespace Client
