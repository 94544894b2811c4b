#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/FsNode.h"

#include <cstdint>
#include <string>

namespace Core {
class FukProvider;
} // namespace Core

namespace Client {

// Keeps one archive of precompiled shaders mounted: "sc_<level>.fuk" of the shader directory,
// the one of the user's shader quality, so that shaders found in it need no compiling.
class ShaderCache : public Core::ReferencedObjectUnchecked {
public:
    static constexpr std::int32_t kMinLevel = 0;
    static constexpr std::int32_t kMaxLevel = 4;
    static constexpr std::int32_t kNoLevel = -1;

    // The directory searched for the archives; the file tree's root without one.
    explicit ShaderCache(Core::FsNode* directory = nullptr);
    ~ShaderCache() override;

    // The level for the options' shader performance: one below it, and 1 for performance 0.
    static std::int32_t levelForPerformance(std::int32_t shaderPerformance);
    // "sc_<level>.fuk".
    static std::string archiveName(std::int32_t level);

    // Mounts the archive of the level (limited to 0..4) into the directory and takes the
    // previous archive's files out of the tree. False when the level is the current one or its
    // archive is missing or unreadable; the current archive then stays.
    bool mountLevel(std::int32_t level);

    std::int32_t level() const { return m_level; }
    Core::FukProvider* mountedArchive() const { return m_archive.get(); }
    Core::FsNode* directory() const { return m_directory.get(); }

private:
    Core::FsNode::Link m_directory;
    Core::RefPtr<Core::FukProvider> m_archive;
    std::int32_t m_level = kNoLevel;
};

} // namespace Client
