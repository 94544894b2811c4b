/*
 * Holds one file of the kit-file manager and caches the container parsed from it. The constructor
 * requests the load; container() parses once the file is loaded.
 */
#include "components/KitResource.h"

#include "core/Vfs/Buffer.h"
#include "core/Vfs/HavokFileManager.h"
#include "platform/animation/KitFile.h"

namespace Components {

KitResource::KitResource(std::uint32_t id) : m_id(id)
{
    Core::HavokFileManager* manager = Core::HavokFileManager::instance();
    if (manager == nullptr) {
        return;
    }
    const Core::RefPtr<Core::ResourceBase> resource = manager->getResource(id);
    m_resource = static_cast<Core::HavokFileResource*>(resource.get());
    if (m_resource) {
        m_resource->requestLoad();
    }
}

bool KitResource::isLoaded() const { return m_resource && m_resource->isLoaded(); }

anim::Container* KitResource::container()
{
    if (!isLoaded()) {
        return nullptr;
    }
    const Core::RefPtr<Core::Buffer> bytes = m_resource->buffer();
    // The buffer's identity marks the parse as current, so a file without a container is not
    // searched again until its buffer changes.
    if (bytes != m_read) {
        anim::KitFile::registerTypes();
        m_container = bytes ? anim::Container::find(bytes->data(), bytes->size()) : Core::RefPtr<anim::Container>();
        m_read = bytes;
    }
    return m_container.get();
}

} // namespace Components
