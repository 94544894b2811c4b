/*
 * Swaps the mounted shader archive when the wanted level changes. mountLevel() looks up the
 * level's archive in the directory, mounts it, and only after that succeeds takes out the nodes of
 * the previous one, so a failure leaves the archive and the level as they were.
 */
#include "client/ShaderCache.h"

#include "core/Vfs/FsRoot.h"
#include "core/Vfs/archive/FukProvider.h"

#include <algorithm>

namespace Client {

ShaderCache::ShaderCache(Core::FsNode* directory)
{
    if (directory == nullptr) {
        if (const Core::FsRoot* tree = Core::FsRoot::instance()) {
            directory = tree->root();
        }
    }
    m_directory = directory;
}

ShaderCache::~ShaderCache() = default;

std::int32_t ShaderCache::levelForPerformance(std::int32_t shaderPerformance)
{
    // Performance 0 and 2 both give level 1, while 1 gives 0 and 5 gives 4.
    return shaderPerformance == 0 ? 1 : shaderPerformance - 1;
}

std::string ShaderCache::archiveName(std::int32_t level) { return "sc_" + std::to_string(level) + ".fuk"; }

bool ShaderCache::mountLevel(std::int32_t level)
{
    // The level comes from the user's options: kept inside the levels that have archives.
    level = std::clamp(level, kMinLevel, kMaxLevel);
    // Compared after the clamp, so asking for 9 while 4 is mounted changes nothing. kNoLevel lies
    // outside the clamped range, so the first request never matches it.
    if (level == m_level || !m_directory) {
        return false;
    }
    Core::FsNode* archive = m_directory->findChild(archiveName(level));
    if (archive == nullptr || archive->isDirectory()) {
        return false;
    }
    auto provider = Core::makeRef<Core::FukProvider>();
    if (!Core::FukProvider::mount(archive, provider.get(), m_directory.get(), Core::FsNode::kInsertBehind)) {
        return false;
    }
    if (m_archive) {
        Core::FsNode::removeProviderNodes(m_directory.get(), m_archive.get());
    }
    m_archive = std::move(provider);
    m_level = level;
    return true;
}

} // namespace Client
