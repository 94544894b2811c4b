#pragma once
#include "core/RefPtr.h"
#include "services/integration/Platform.h"

#include <cstdint>
#include <string>

namespace Core {
class Core;
class FsProviderWin32;
} // namespace Core

namespace Integration {

class ConsoleUtility_Win32;
class User_Win32;

// The platform of this machine. The user folder is ".user" in the working folder when that
// exists, otherwise the program's folder in the user's data folder (Core::FsUserFolder).
class Platform_Win32 : public Platform {
public:
    // What the client hands in: its product and publisher folder names and the signature of
    // its save files.
    static constexpr const char* kClientProductFolder = "Velmora 4 Dovar";
    static constexpr const char* kClientPublisherFolder = "Drevant Media";
    static constexpr std::uint32_t kClientSaveSignature = 0xCDBE3B53u;

    Platform_Win32(Core::Core& core, std::string productFolder, std::string publisherFolder);
    ~Platform_Win32() override;

    // Posts codes 0 and 2 around mounting; a second call posts nothing and keeps the first
    // signature. False when no folder can be had.
    bool mountUserFolder(std::uint32_t saveSignature) override;
    // Posts codes 3 and 1 around dropping the user, its save games and the folder.
    void unmountUserFolder() override;
    User* getUser() override;
    bool isUserFolderMounted() const override { return static_cast<bool>(m_userFolder); }
    bool hasUser() const override { return static_cast<bool>(m_user); }
    ConsoleUtility* getConsoleUtility() const override;
    ConsoleUtility* createConsoleUtility(ClientApp* client) override;
    void releaseConsoleUtility() override;
    // Then updates the console utility when there is one.
    bool update() override;

    // The provider mounted at "/user"; none while unmounted.
    Core::FsProviderWin32* userFolder() const { return m_userFolder.get(); }
    std::uint32_t saveSignature() const { return m_saveSignature; }
    const std::string& productFolder() const { return m_productFolder; }
    const std::string& publisherFolder() const { return m_publisherFolder; }

private:
    void post(std::uint8_t code);
    // Takes the provider's nodes out of "/user" and drops it.
    void dropUserFolder();

    Core::RefPtr<Core::Core> m_core;
    std::string m_productFolder;
    std::string m_publisherFolder;
    Core::RefPtr<Core::FsProviderWin32> m_userFolder;
    Core::RefPtr<User_Win32> m_user;
    std::uint32_t m_saveSignature = 0;
    Core::RefPtr<ConsoleUtility_Win32> m_consoleUtility;
};

} // namespace Integration
