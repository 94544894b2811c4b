#pragma once
#include "services/integration/Saves/Saves.h"

#include <cstdint>

namespace Core {
class FsProviderWin32;
} // namespace Core

namespace Integration {

class User;

// The save games of the local user in the user folder's provider (none while no folder is
// mounted: then nothing can be written and nothing is found).
class Saves_Win32 : public Saves {
public:
    Saves_Win32(Core::FsProviderWin32* userFolder, User* user, std::uint32_t saveSignature);
    ~Saves_Win32() override;

    Core::RefPtr<Core::FsReplacingWriter> openForWrite(std::string_view path) override;
    bool deleteGame(Core::FsNode& node) override;
    Core::RefPtr<ListGamesRequest_Win32> listGames() override;
    // Starts loading "/user/savegames/" + the name through the generic resource manager.
    Core::RefPtr<LoadGameRequest_Win32> loadGame(std::string_view fileName) override;
    // Writes "savegames/" + the name.
    Core::RefPtr<SaveGameRequest_Win32> saveGame(std::string_view fileName, const Core::WideString& displayName,
                                                 const Core::WideString& details,
                                                 Core::RefPtr<Core::Buffer> game) override;

    User* user() const { return m_user; }
    std::uint32_t saveSignature() const { return m_saveSignature; }

private:
    Core::RefPtr<Core::FsProviderWin32> m_userFolder;
    User* m_user; // the owner of this service
    std::uint32_t m_saveSignature;
};

} // namespace Integration
