/*
 * Connects save-game calls to the user folder and hands back requests that the caller then polls.
 * Writing goes to the folder's provider with a path relative to it, while loading looks the file
 * up in the resource manager under its full tree path. The save signature given at construction is
 * passed to listing, loading and saving alike, so that all three agree on which files are saves.
 */
#include "services/integration/Saves/Saves_Win32.h"

#include "core/Hash.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsReplacingWriter.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/ResourceBase.h"
#include "services/integration/Saves/ListGamesRequest_Win32.h"
#include "services/integration/Saves/LoadGameRequest_Win32.h"
#include "services/integration/Saves/SaveContainer.h"
#include "services/integration/Saves/SaveGameRequest_Win32.h"

#include <string>
#include <utility>

namespace Integration {

Saves_Win32::Saves_Win32(Core::FsProviderWin32* userFolder, User* user, std::uint32_t saveSignature)
    : m_userFolder(userFolder), m_user(user), m_saveSignature(saveSignature)
{
}

Saves_Win32::~Saves_Win32() = default;

Core::RefPtr<Core::FsReplacingWriter> Saves_Win32::openForWrite(std::string_view path)
{
    return m_userFolder ? m_userFolder->createReplacingWriter(path) : Core::RefPtr<Core::FsReplacingWriter>();
}

bool Saves_Win32::deleteGame(Core::FsNode& node) { return m_userFolder && m_userFolder->deleteFile(node); }

Core::RefPtr<ListGamesRequest_Win32> Saves_Win32::listGames()
{
    return Core::makeRef<ListGamesRequest_Win32>(m_saveSignature);
}

Core::RefPtr<LoadGameRequest_Win32> Saves_Win32::loadGame(std::string_view fileName)
{
    // Tree names are the disk names with their ASCII letters lowered.
    std::string path = std::string(kFolderPath) + "/";
    // "Slot1.SAV" is looked up as "/user/savegames/slot1.sav". Bytes outside A to Z pass
    // unchanged, and saveGame uses the name as it was given.
    for (const char c : fileName) {
        path.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    Core::RefPtr<Core::ResourceBase> file;
    if (Core::GenericManager* manager = Core::GenericManager::instance()) {
        file = manager->getResource(Core::hashString(0, path.c_str()));
        // Without a manager or a matching file the request is still made, with no file in it, so
        // the caller gets a request in either case.
        if (file) {
            file->requestLoad();
        }
    }
    return Core::makeRef<LoadGameRequest_Win32>(std::move(file), m_saveSignature);
}

Core::RefPtr<SaveGameRequest_Win32> Saves_Win32::saveGame(std::string_view fileName,
                                                          const Core::WideString& displayName,
                                                          const Core::WideString& details,
                                                          Core::RefPtr<Core::Buffer> game)
{
    Core::RefPtr<Core::FsReplacingWriter> writer = openForWrite(std::string(kFolderName) + "/" + std::string(fileName));
    if (!writer) {
        return {};
    }
    // The start goes out before the request exists, because the request's own steps only append
    // the size block and the payload.
    const std::vector<std::uint8_t> start = SaveContainer::fileStart(m_saveSignature, {displayName, details});
    writer->writeAll(start.data(), start.size());
    return Core::makeRef<SaveGameRequest_Win32>(std::move(writer), std::move(game));
}

} // namespace Integration
