/*
 * Fetches a converter's source in two stages: the load is requested first, and the bytes are read
 * later, once the resource reports itself loaded.
 */
#include "render/Resources/Conversions/SourceFile.h"

#include "core/Vfs/Buffer.h"
#include "core/Vfs/GenericManager.h"

namespace Render {

Core::RefPtr<Core::GenericResource> requestSourceFile(std::uint32_t pathHash)
{
    Core::GenericManager* manager = Core::GenericManager::instance();
    const Core::RefPtr<Core::ResourceBase> resource =
        manager != nullptr ? manager->getResource(pathHash) : Core::RefPtr<Core::ResourceBase>();
    if (!resource) {
        return {};
    }
    resource->requestLoad();
    // The cast is unchecked and relies on the generic manager handing out generic resources.
    return Core::RefPtr<Core::GenericResource>(static_cast<Core::GenericResource*>(resource.get()));
}

Core::RefPtr<Core::Buffer> loadedSourceBytes(const Core::GenericResource* source)
{
    if (source == nullptr || !source->isLoaded()) {
        return {};
    }
    return source->buffer();
}

// The view owns nothing: the caller must hold the buffer while using it.
std::string_view textOf(const Core::Buffer& bytes) { return std::string_view(bytes.data(), bytes.size()); }

} // namespace Render
