/*
 * Loads the cursor images as file resources and turns each into a device surface when its load is
 * reported. init takes the resources and subscribes; onResourceLoaded makes the surfaces, and
 * shows the one whose index is m_current. setCursor can therefore select a cursor whose surface is
 * not made yet: it records the index, and the load handler shows it later. onFileChanged starts a
 * reload, which comes back through the same load handler.
 */
#include "client/CursorManager.h"

#include "core/Hash.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "render/Device.h"
#include "render/Surface.h"

namespace Client {

CursorManager::CursorManager() = default;

CursorManager::~CursorManager()
{
    m_device.reset();
    for (Cursor& cursor : m_cursors) {
        cursor.surface.reset();
    }
    for (Cursor& cursor : m_cursors) {
        cursor.image.reset();
    }
    m_changeConnection.reset();
    m_loadConnection.reset();
}

bool CursorManager::init(Render::Device* device)
{
    m_device = device;
    Core::GenericManager* files = Core::GenericManager::instance();
    for (std::int32_t i = 0; i < kCursorCount; ++i) {
        Cursor& cursor = m_cursors[static_cast<std::size_t>(i)];
        const std::uint32_t pathHash = Core::hashString(0, kImagePaths[static_cast<std::size_t>(i)]);
        Core::RefPtr<Core::ResourceBase> image = files != nullptr ? files->getResource(pathHash) : nullptr;
        // release gives up the pointer without dropping its count and adopt takes that count over,
        // so the reference moves to the derived type. The cast is unchecked and relies on the
        // generic manager handing out GenericResource objects.
        cursor.image = Core::RefPtr<Core::GenericResource>::adopt(static_cast<Core::GenericResource*>(image.release()));
        if (cursor.image) {
            cursor.image->requestLoad();
            cursor.hotX = kHotSpots[static_cast<std::size_t>(i)][0];
            cursor.hotY = kHotSpots[static_cast<std::size_t>(i)][1];
        }
        // Cursor 0 becomes current even when its image is missing; nothing is shown until a
        // surface exists.
        if (i == 0) {
            m_current = 0;
        }
    }
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        m_changeConnection =
            queue->connect(Core::FsRoot::MsgNodeChangeMessage::kId, this, &CursorManager::onFileChanged);
        m_loadConnection =
            queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &CursorManager::onResourceLoaded);
    }
    return true;
}

void CursorManager::release()
{
    // With the images gone, both handlers skip every cursor, although the subscriptions stay.
    // m_current keeps its value.
    for (Cursor& cursor : m_cursors) {
        cursor.image.reset();
        cursor.surface.reset();
    }
    m_device.reset();
}

Render::Surface* CursorManager::surface(std::int32_t index) const
{
    return index >= 0 && index < kCursorCount ? m_cursors[static_cast<std::size_t>(index)].surface.get() : nullptr;
}

void CursorManager::show(const Cursor& cursor)
{
    if (m_device && cursor.surface) {
        // The hot spot is whole pixels, cut toward zero.
        m_device->setCursor(static_cast<std::int32_t>(cursor.hotX), static_cast<std::int32_t>(cursor.hotY),
                            cursor.surface.get());
    }
}

void CursorManager::setCursor(const std::int32_t& index)
{
    if (index < 0 || index >= kCursorCount) {
        return;
    }
    const Cursor& cursor = m_cursors[static_cast<std::size_t>(index)];
    // The device is called only for a real change; selecting the current cursor again falls to the
    // branch below, which stores the same index.
    if (cursor.surface && index != m_current) {
        show(cursor);
        m_current = index;
    } else if (cursor.image) {
        // Shown by the load handler once its bytes arrive (or shown already).
        m_current = index;
    }
}

void CursorManager::onResourceLoaded(const Core::Message& message)
{
    const std::uint32_t id = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message).resourceId();
    for (std::int32_t i = 0; i < kCursorCount; ++i) {
        Cursor& cursor = m_cursors[static_cast<std::size_t>(i)];
        // A load that failed is skipped here, so the surface made earlier stays in use. The device
        // is checked because release drops it.
        if (!cursor.image || cursor.image->id() != id || !cursor.image->isLoaded() || !m_device) {
            continue;
        }
        const Core::RefPtr<Render::Surface> made = m_device->create<Render::Surface>();
        if (!made) {
            continue;
        }
        const Core::RefPtr<Core::Buffer> bytes = cursor.image->buffer();
        // The surface is replaced only when decoding succeeds; a bad new image leaves the old one
        // to be shown again below.
        if (bytes && made->loadFromMemory(m_device.get(), *bytes, kColourKey, true)) {
            cursor.surface = made;
        }
        if (i == m_current && cursor.surface) {
            show(cursor);
        }
    }
}

void CursorManager::onFileChanged(const Core::Message& message)
{
    const std::uint32_t pathHash = static_cast<const Core::FsRoot::MsgNodeChangeMessage&>(message).pathHash();
    for (const Cursor& cursor : m_cursors) {
        // The id of a file resource is its path hash, so the two compare directly.
        if (cursor.image && cursor.image->id() == pathHash) {
            cursor.image->manager()->reload(pathHash);
        }
    }
}

} // namespace Client
