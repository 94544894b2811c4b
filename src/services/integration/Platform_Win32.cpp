/*
 * Mounts and drops the user folder, makes the user and the console utility on demand and announces
 * folder changes on the platform's queue. A set m_userFolder means "mounted". The posted messages
 * wait until update() dispatches them, so listeners hear of a change after it was made. The user
 * is built on the mounted provider, so mounting comes before getUser(), and the user goes before
 * the folder.
 */
#include "services/integration/Platform_Win32.h"

#include "core/Core.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsUserFolder.h"
#include "services/integration/ConsoleUtility_Win32.h"
#include "services/integration/PlatformMessage.h"
#include "services/integration/User_Win32.h"

#include <utility>

namespace Integration {

Platform_Win32::Platform_Win32(Core::Core& core, std::string productFolder, std::string publisherFolder)
    : m_core(&core), m_productFolder(std::move(productFolder)), m_publisherFolder(std::move(publisherFolder))
{
}

Platform_Win32::~Platform_Win32()
{
    m_consoleUtility.reset();
    if (m_user) {
        m_user->releaseSaves();
        m_user.reset();
    }
    dropUserFolder();
}

void Platform_Win32::post(std::uint8_t code)
{
    const auto message =
        Core::RefPtr<PlatformMessage>::adopt(new PlatformMessage(static_cast<PlatformMessage::Code>(code)));
    messageQueue().post(*message);
}

bool Platform_Win32::mountUserFolder(std::uint32_t saveSignature)
{
    if (m_userFolder) {
        return true;
    }
    // Stored before the folder is looked up, so a failed mount changes the signature too.
    m_saveSignature = saveSignature;
    if (Core::FsUserFolder::folderPath().empty()) {
        return false;
    }
    post(PlatformMessage::kUserFolderMounting);
    m_userFolder = Core::FsUserFolder::mount(*m_core);
    if (!m_userFolder) {
        return false;
    }
    post(PlatformMessage::kUserFolderMounted);
    return true;
}

void Platform_Win32::unmountUserFolder()
{
    if (!m_userFolder) {
        return;
    }
    post(PlatformMessage::kUserFolderUnmounting);
    if (m_user) {
        m_user->releaseSaves();
        m_user.reset();
    }
    dropUserFolder();
    post(PlatformMessage::kUserFolderUnmounted);
}

void Platform_Win32::dropUserFolder()
{
    if (!m_userFolder) {
        return;
    }
    // The nodes are found by their provider's pointer, so they go while m_userFolder still holds
    // it.
    if (Core::FsRoot* root = Core::FsRoot::instance()) {
        std::string mountPath = "/";
        mountPath += Core::FsUserFolder::kMountName;
        if (Core::FsNode* user = root->findNode(mountPath.c_str())) {
            Core::FsNode::removeProviderNodes(user, m_userFolder.get());
        }
    }
    m_userFolder.reset();
}

User* Platform_Win32::getUser()
{
    // The folder and signature of the first call stay with the user; mounting later does not
    // rebuild it.
    if (!m_user) {
        m_user = Core::makeRef<User_Win32>(m_userFolder.get(), m_saveSignature);
    }
    return m_user.get();
}

ConsoleUtility* Platform_Win32::getConsoleUtility() const { return m_consoleUtility.get(); }

ConsoleUtility* Platform_Win32::createConsoleUtility(ClientApp* client)
{
    if (!m_consoleUtility) {
        m_consoleUtility = Core::makeRef<ConsoleUtility_Win32>(client);
    }
    return m_consoleUtility.get();
}

void Platform_Win32::releaseConsoleUtility() { m_consoleUtility.reset(); }

bool Platform_Win32::update()
{
    Platform::update();
    // Tested after the dispatch, so a utility that a message handler creates or releases counts in
    // this same update.
    if (m_consoleUtility) {
        m_consoleUtility->update();
    }
    return true;
}

} // namespace Integration
