/*
 * Builds the list of save games in a single doWork() call by walking the save folder and reading
 * the start of the files in it. HandleSource feeds a file's bytes to SaveContainer::readStart(),
 * whose verdict becomes the entry's status. A damaged or unrecognised file still gets an entry, so
 * the list can show it.
 */
#include "services/integration/Saves/ListGamesRequest_Win32.h"

#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "services/integration/Saves/SaveContainer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Integration {

namespace {

// The bytes of a file of the tree, read in order.
class HandleSource final : public SaveContainer::Source {
public:
    HandleSource(Core::FsHandle& handle, std::uint64_t size) : m_handle(handle), m_left(size) {}

    // All or nothing for the caller: on failure the remaining count drops to 0, so later reads of
    // one byte or more fail too, though part of the output may already be written.
    bool read(void* out, std::size_t count) override
    {
        if (count > m_left) {
            m_left = 0;
            return false;
        }
        auto* bytes = static_cast<char*>(out);
        std::size_t done = 0;
        // The handle counts in 32-bit signed numbers, so a read of 3,000,000,000 bytes is split
        // into 2,147,483,647 and 852,516,353.
        constexpr auto kMaxPiece = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
        while (done < count) {
            const auto piece = static_cast<std::int32_t>(std::min(count - done, kMaxPiece));
            const std::int32_t n = m_handle.read(bytes + done, piece);
            if (n <= 0) {
                m_left = 0;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        m_left -= count;
        return true;
    }
    std::uint64_t remaining() const override { return m_left; }

private:
    Core::FsHandle& m_handle;
    std::uint64_t m_left;
};

} // namespace

ListGamesRequest_Win32::ListGamesRequest_Win32(std::uint32_t saveSignature) : m_saveSignature(saveSignature) {}

ListGamesRequest_Win32::~ListGamesRequest_Win32() = default;

const Saves::SaveGameInfo* ListGamesRequest_Win32::getItem(std::int32_t index) const
{
    return index >= 0 && index < getCount() ? &m_items[static_cast<std::size_t>(index)] : nullptr;
}

bool ListGamesRequest_Win32::doWork()
{
    // A second pass would append the same files again.
    if (m_state == kStateFinished) {
        return false;
    }
    const Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* folder = root != nullptr ? root->findNode(Saves::kFolderPath) : nullptr;
    if (folder != nullptr && folder->isDirectory()) {
        for (const Core::FsNode* node = folder->firstChild(); node != nullptr; node = node->nextSibling()) {
            if (node->isDirectory()) {
                continue;
            }
            // A node without a size counts as 0 bytes and is skipped; 4 bytes are skipped as well,
            // 5 are listed.
            const std::uint64_t size = node->getAttribute("size").value_or(0);
            if (size <= kMaxUnlistedSize) {
                continue;
            }
            Saves::SaveGameInfo info;
            info.pathHash = node->pathHash();
            // The file name stands in until a good header replaces it, so entries with another
            // status keep it.
            info.displayName.assignUtf8(node->name());
            SaveContainer::Header header;
            bool olderLayout = false;
            // Stays as it is when the file cannot be opened, which lists it as damaged.
            SaveContainer::Check check = SaveContainer::Check::Damaged;
            if (const Core::RefPtr<Core::FsHandle> handle = node->open()) {
                HandleSource source(*handle, size);
                check = SaveContainer::readStart(source, size, m_saveSignature, header, olderLayout);
            }
            switch (check) {
            case SaveContainer::Check::Ok:
                info.status = Saves::SaveGameInfo::kHeaderRead;
                info.displayName = header.displayName;
                info.details = header.details;
                break;
            case SaveContainer::Check::Damaged: info.status = Saves::SaveGameInfo::kHeaderDamaged; break;
            case SaveContainer::Check::Foreign: info.status = Saves::SaveGameInfo::kUnrecognised; break;
            }
            m_items.push_back(std::move(info));
        }
    }
    // A missing folder also ends here, as a success with an empty list.
    finish(kResultDone);
    return false;
}

} // namespace Integration
