#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/HavokFileResource.h"
#include "platform/animation/Container.h"

#include <cstdint>

namespace Core {
class Buffer;
} // namespace Core

namespace Components {

// A skeleton or clip file of the kit-file manager, held and loading from construction, and the
// container read from its bytes once they are there (read again when the file reloads).
class KitResource {
public:
    KitResource() = default;
    // Acquires the file of the path hash and asks for its load; nothing without the manager.
    explicit KitResource(std::uint32_t id);

    std::uint32_t id() const { return m_id; }
    bool exists() const { return static_cast<bool>(m_resource); }
    bool isLoaded() const;
    // The file's first container; null until it is loaded, or when it holds none.
    anim::Container* container();

private:
    std::uint32_t m_id = 0;
    Core::RefPtr<Core::HavokFileResource> m_resource;
    Core::RefPtr<Core::Buffer> m_read; // the bytes the container was read from
    Core::RefPtr<anim::Container> m_container;
};

} // namespace Components
