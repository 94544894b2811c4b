#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"

#include <array>
#include <cstddef>

namespace Core {
class Buffer;
class GenericResource;
} // namespace Core

namespace Client {

// The content of "/ini/clientdata.dat": the client configuration compiled from its five INI
// sources, which it loads through the generic resource manager and holds while it lives.
class ClientConfigHandle : public Core::FsGeneratedHandleAsync {
public:
    static constexpr std::size_t kSourceCount = 5;
    // In the compiler's source order; addressed by the hash of the path only.
    static constexpr std::array<const char*, kSourceCount> kSourcePaths = {
        "/ini/contextparameter.ini", "/ini/client.ini", "/ini/critter.ini", "/ini/animation.ini", "/ini/subtitles.ini",
    };

    ClientConfigHandle();
    ~ClientConfigHandle() override;

    // The file's bytes, or none while a source is still loading. The first call asks for the
    // sources; a source the tree does not have (or that cannot be read) counts as missing.
    Core::RefPtr<Core::Buffer> convert();
    Core::RefPtr<Core::Buffer> generate() override { return convert(); }

private:
    std::array<Core::RefPtr<Core::GenericResource>, kSourceCount> m_sources;
    bool m_firstCall = true;
};

} // namespace Client
