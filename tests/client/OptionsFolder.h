#pragma once
// The core services over a working folder of the test's own with the given files, a user folder
// ".user" in it mounted by the client's platform (unless asked not to), the options converter
// registered, and a client with the options and the controls. frame() runs one frame of the core and of the
// client's queue.
#include "OptionsClient.h"

#include "client/ConvertOptionsIniData.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "services/integration/Platform_Win32.h"
#include "support/Eventually.h"
#include "support/StartedCore.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace OptionsTest {

class OptionsFolder {
    // Started first and stopped last: the client holds files of the tree.
    TestSupport::StartedCore m_core;

public:
    explicit OptionsFolder(std::initializer_list<std::pair<std::string, std::string>> files,
                           bool mountUserFolder = true)
        : m_core(withUserFolder(TestSupport::FolderFiles(files))), m_wantUser(mountUserFolder)
    {
        Core::FsRoot* root = Core::FsRoot::instance();
        Core::FsConversionProvider::addConverter(Core::makeRef<Client::ConvertOptionsIniData>().get(),
                                                 root->conversionProvider());
        Core::FsConversionProvider::rescan(root->conversionProvider());
        client.platform = m_platform.get();
        if (mountUserFolder) {
            m_platform->mountUserFolder(Integration::Platform_Win32::kClientSaveSignature);
        }
    }
    ~OptionsFolder()
    {
        client.options.reset();
        client.controls.release();
        m_platform->unmountUserFolder();
        client.platform = nullptr;
    }

    bool started() const { return m_core.started() && m_platform->isUserFolderMounted() == m_wantUser; }
    void frame()
    {
        TestSupport::StartedCore::frame();
        client.dispatch();
    }
    // Runs frames until the condition holds.
    template <class Condition>
    ::testing::AssertionResult frameUntil(Condition condition, std::string_view what)
    {
        return TestSupport::eventually(
            [&] {
                frame();
                return condition();
            },
            what);
    }
    // Loads both components to the end.
    ::testing::AssertionResult initAll()
    {
        return frameUntil([&] { return client.controls.init(&client) && client.options.init(&client); },
                          "the controls and the options");
    }

    std::string userFile(const std::string& name) const { return m_core.read(".user/" + name); }
    void writeUserFile(const std::string& name, const std::string& bytes) const
    {
        m_core.write(".user/" + name, bytes);
    }
    // A file of the working folder, which the tree follows.
    void writeFile(const std::string& relative, const std::string& bytes) const { m_core.write(relative, bytes); }
    const std::filesystem::path& folder() const { return m_core.folder(); }
    static Core::FsNode* node(const char* path) { return Core::FsRoot::instance()->findNode(path); }

    OptionsClient client;

private:
    static TestSupport::FolderFiles withUserFolder(TestSupport::FolderFiles files)
    {
        // A hidden file makes the folder and stays out of the tree.
        files.emplace_back(".user/.keep", "");
        return files;
    }

    bool m_wantUser;
    Core::RefPtr<Integration::Platform_Win32> m_platform = Core::makeRef<Integration::Platform_Win32>(
        m_core.core(), Integration::Platform_Win32::kClientProductFolder,
        Integration::Platform_Win32::kClientPublisherFolder);
};

} // namespace OptionsTest
