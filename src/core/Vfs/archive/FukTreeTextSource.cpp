/*
 * Looks a path hash up in the file tree and reads the file within the request itself, so a text it
 * returns is already Loaded or Failed and a caller never sees it Loading.
 */
#include "core/Vfs/archive/FukTreeTextSource.h"

#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsRoot.h"

#include <string>
#include <utility>

namespace Core {

namespace {

class ReadText : public FukText {
public:
    explicit ReadText(RefPtr<Buffer> buffer) : m_buffer(std::move(buffer)) {}

    State state() const override { return m_buffer ? State::Loaded : State::Failed; }
    std::string_view text() const override
    {
        return m_buffer ? std::string_view(m_buffer->data(), m_buffer->size()) : std::string_view();
    }

private:
    RefPtr<Buffer> m_buffer;
};

} // namespace

RefPtr<FukText> FukTreeTextSource::request(std::uint32_t pathHash)
{
    const FsRoot* tree = FsRoot::instance();
    const FsNode* node = tree != nullptr ? tree->findNodeByHash(pathHash) : nullptr;
    if (node == nullptr || node->isDirectory()) {
        return {};
    }
    // A file that gives no handle still yields a text, in the Failed state; only a missing tree, a
    // missing node or a directory yields none.
    const RefPtr<FsHandle> handle = node->open();
    return RefPtr<FukText>::adopt(new ReadText(handle ? handle->readAll() : RefPtr<Buffer>()));
}

} // namespace Core
