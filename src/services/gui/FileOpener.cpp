#include "services/gui/FileOpener.h"

#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsRoot.h"
#include "platform/movie/MovieReader.h"

namespace NGFxGUI {

namespace {

constexpr const char* kSource = ".\\GFxFileOpener";
constexpr const char* kFunction = "NGFxGUI::FileOpener::findMovieDef";

bool isBelow(const Core::FsNode* node, const Core::FsNode* root)
{
    for (const Core::FsNode* at = node; at != nullptr; at = at->parent()) {
        if (at == root) {
            return true;
        }
    }
    return false;
}

} // namespace

FileOpener::FileOpener() = default;

FileOpener::~FileOpener() = default;

void FileOpener::setRoot(Core::FsNode* root)
{
    m_definitions.clear();
    m_root = root;
}

bool FileOpener::preload() { return true; }

bool FileOpener::finish() { return true; }

std::shared_ptr<const movie::MovieDefinition> FileOpener::findMovieDef(std::uint32_t pathId)
{
    if (const auto found = m_definitions.find(pathId); found != m_definitions.end()) {
        return found->second;
    }
    const Core::FsRoot* tree = Core::FsRoot::instance();
    const Core::FsNode* node = tree != nullptr ? tree->findNodeByHash(pathId) : nullptr;
    if (node == nullptr || node->isDirectory() || (m_root && !isBelow(node, m_root.get()))) {
        return nullptr;
    }
    std::shared_ptr<const movie::MovieDefinition> definition;
    const std::string path = node->path();
    const std::optional<std::uint64_t> size = node->getAttribute("size");
    if (size && *size > movie::MovieLimits::kMaxBytes) {
        Core::raiseReport(kReportChannel, kSource, __LINE__, kFunction, "The movie \"%s\" is refused: %s",
                          path.c_str(), "the file is larger than 4 MiB");
    } else {
        const Core::RefPtr<Core::FsHandle> handle = node->open();
        const Core::RefPtr<Core::Buffer> bytes = handle ? handle->readAll() : nullptr;
        if (!bytes) {
            Core::raiseReport(kReportChannel, kSource, __LINE__, kFunction, "The movie \"%s\" cannot be read",
                              path.c_str());
        } else {
            movie::MovieReadResult result = movie::readMovie(bytes->data(), bytes->size());
            if (!result.movie) {
                Core::raiseReport(kReportChannel, kSource, __LINE__, kFunction, "The movie \"%s\" is refused: %s",
                                  path.c_str(), result.error.c_str());
            }
            definition = std::move(result.movie);
        }
    }
    m_definitions.emplace(pathId, definition);
    return definition;
}

} // namespace NGFxGUI
