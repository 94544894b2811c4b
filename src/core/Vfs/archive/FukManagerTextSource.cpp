/*
 * Hands out description and policy texts by path hash, backed by resources of the generic manager.
 * A request first checks the file tree, then starts loading the resource if needed, and returns a
 * wrapper the caller polls until its state leaves Loading. The bytes are taken from the resource
 * on the first successful read and stay with the wrapper.
 */
#include "core/Vfs/archive/FukManagerTextSource.h"

#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"

namespace Core {

namespace {

class ResourceText : public FukText {
public:
    explicit ResourceText(RefPtr<GenericResource> resource) : m_resource(std::move(resource)) {}

    State state() const override
    {
        if (m_resource->isLoaded()) {
            return State::Loaded;
        }
        // Failure counts only while nothing is loaded; a caller that gets Loading has to ask again
        // later.
        return m_resource->hasFailed() ? State::Failed : State::Loading;
    }
    std::string_view text() const override
    {
        if (!m_buffer) {
            m_buffer = m_resource->buffer();
        }
        // The view points into the kept buffer, so it must not outlive this object; without a
        // buffer it is empty.
        return m_buffer ? std::string_view(m_buffer->data(), m_buffer->size()) : std::string_view();
    }

private:
    RefPtr<GenericResource> m_resource;
    mutable RefPtr<Buffer> m_buffer; // kept once read, so a reload cannot change it underneath
};

} // namespace

FukManagerTextSource::FukManagerTextSource(GenericManager& manager) : m_manager(manager) {}

RefPtr<FukText> FukManagerTextSource::request(std::uint32_t pathHash)
{
    const FsRoot* tree = FsRoot::instance();
    const FsNode* node = tree != nullptr ? tree->findNodeByHash(pathHash) : nullptr;
    if (node == nullptr || node->isDirectory()) {
        return {};
    }
    RefPtr<ResourceBase> resource = m_manager.getResource(pathHash);
    if (!resource) {
        return {};
    }
    auto* generic = static_cast<GenericResource*>(resource.get());
    if (!generic->isLoaded()) {
        generic->requestLoad();
    }
    return RefPtr<FukText>::adopt(new ResourceText(RefPtr<GenericResource>(generic)));
}

} // namespace Core
