#pragma once
#include "app/CommandLine.h"
#include "core/Core.h"
#include "core/RefPtr.h"

#include <string>
#include <string_view>

namespace Core {
class FsProviderWin32;
class RegistryPage;
} // namespace Core

namespace Shared {
class NameMgr;
}

namespace App {

// The program's run of the core services: registers the singletons, starts the core with the
// command line's memory mode and tracking, puts the command-line choices into the registry page
// "Application", mounts the user's folder at "/user" and loads the main string table. The
// destructor takes everything down again in the reverse order.
class CoreSession {
public:
    explicit CoreSession(const CommandLine& commandLine, std::string_view languageCode = {});
    ~CoreSession();
    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;

    // False when the core could not bring up its threads.
    bool started() const { return m_started; }
    // One frame: the per-frame tick, then the main thread's messages.
    void frame();
    // The page "Application" and a setter of its integer keys (interning the key).
    Core::RegistryPage& applicationPage() const;
    void setInt(const char* key, std::int32_t value);
    bool userFolderMounted() const { return static_cast<bool>(m_userFolder); }
    // The provider mounted at "/user"; none when no folder is.
    Core::FsProviderWin32* userFolder() const { return m_userFolder.get(); }
    // The disk folder mounted at "/user"; empty when none is.
    std::string userFolderPath() const;
    // The name manager, counted over the main string table, which start-up hands to the game;
    // none is a fatal report.
    const Shared::NameMgr& names() const;

    // Registers the singletons of the libraries the program is built from, in their order.
    static void registerSingletons();

private:
    Core::Core m_core;
    Core::RefPtr<Core::FsProviderWin32> m_userFolder;
    bool m_started = false;
};

} // namespace App
