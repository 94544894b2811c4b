/*
 * Keeps the core services running for the life of one object, for modes that drive their own loop.
 * The constructor pumps frames itself until the main string table is loaded; after that the owner
 * calls frame() once per round. When the core does not start, the settings still reach the
 * registry page, but the user's folder and the string table are skipped, and started() tells which
 * of the two happened.
 */
#include "app/CoreSession.h"

#include "core/CoreInternals.h"
#include "core/CoreSingletons.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsUserFolder.h"
#include "database/DatasetFactory.h"
#include "l10n/L10n.h"
#include "l10n/Singleton.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/Clock.h"
#include "services/gui/CGFxPlayer.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Names/NameMgr.h"
#include "shared/Map/NavMap.h"

namespace App {

namespace {
// Together with kMaxLoadFrames this bounds the wait for the string table: 60000 rounds with a
// sleep of 1 ms each come to about a minute or more.
constexpr std::uint32_t kFrameSleepMs = 1;
// Frames after which the main table's load gives up waiting (it ends on its own long before).
constexpr int kMaxLoadFrames = 60000;
} // namespace

// Entry::run calls this too. Both callers do so once their Core object exists and before its
// startup().
void CoreSession::registerSingletons()
{
    Core::registerCoreSingletons();
    kit::SingletonList::pushOnce(Serialization::TypeLibrary::singletonRecord());
    kit::SingletonList::pushOnce(Database::DatasetFactory::singletonRecord());
    kit::SingletonList::pushOnce(Shared::DataMgr::singletonRecord());
    kit::SingletonList::pushOnce(Shared::NameMgr::singletonRecord());
    kit::SingletonList::pushOnce(Shared::NavMap::singletonRecord());
    kit::SingletonList::pushOnce(NGFxGUI::CGFxPlayer::singletonRecord());
}

CoreSession::CoreSession(const CommandLine& commandLine, std::string_view languageCode)
{
    registerSingletons();
    m_started = m_core.startup(commandLine.memoryMode, commandLine.nettrack);

    Core::Registry& registry = *Core::Registry::instance();
    // The page has to exist before the first setInt(), which looks it up by name on each call and
    // uses the result without a test.
    registry.createApplicationPage();
    setInt(Core::Registry::kMemoryMode, commandLine.memoryMode);
    setInt(Core::Registry::kNettrack, commandLine.nettrack ? 1 : 0);
    setInt(Core::Registry::kSafeMode, commandLine.safeMode ? 1 : 0);
    setInt(Core::Registry::kMaxSoundCfg, commandLine.maxSoundCfg);
    // Written only when the option is given, unlike the switches around it, which are stored as 0
    // or 1 either way.
    if (commandLine.shaderCompiler) {
        setInt(Core::Registry::kShaderCompiler, 1);
    }
    setInt(Core::Registry::kBuildArchives, commandLine.buildArchives ? 1 : 0);
    setInt(Core::Registry::kHttpActive, commandLine.httpActive ? 1 : 0);
    if (!m_started) {
        return;
    }
    m_userFolder = Core::FsUserFolder::mount(m_core);

    Core::L10n* pending = Core::L10n::instance();
    // Each round asks again with the same pending table. While the answer is false, one frame
    // runs, so ticks and messages go on during the load. After the last round start-up continues
    // whatever the answer was.
    for (int frames = 0; frames < kMaxLoadFrames && !Core::L10n::loadGlobalTable(languageCode, pending); ++frames) {
        frame();
        os::sleepMs(kFrameSleepMs);
    }
    if (Shared::NameMgr* names = Shared::NameMgr::instance()) {
        names->init();
    }
}

CoreSession::~CoreSession()
{
    // The provider's nodes leave the tree and the reference is dropped while the core is still up.
    // Leaving this to the member's own destruction would be too late, because m_core is shut down
    // in this body, before any member is destroyed.
    if (m_userFolder) {
        if (Core::FsRoot* root = Core::FsRoot::instance()) {
            if (Core::FsNode* user = root->findNode("/user")) {
                Core::FsNode::removeProviderNodes(user, m_userFolder.get());
            }
        }
        m_userFolder.reset();
    }
    NL10nIntern::shutdown();
    m_core.shutdown();
}

const Shared::NameMgr& CoreSession::names() const
{
    const Shared::NameMgr* names = Shared::NameMgr::instance();
    if (names == nullptr) {
        CORE_ERROR(Shared::DataMgr::kRuleTableErrorCode, "App::CoreSession::names", "the name manager does not exist");
    }
    return *names;
}

std::string CoreSession::userFolderPath() const { return m_userFolder ? m_userFolder->baseFolder() : std::string(); }

void CoreSession::frame()
{
    // Either half of the frame is skipped when its object does not exist.
    if (Core::CoreInternals* internals = Core::CoreInternals::instance()) {
        internals->tick();
    }
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        queue->dispatchAll();
    }
}

Core::RegistryPage& CoreSession::applicationPage() const
{
    return *Core::Registry::instance()->findPage(Core::Registry::kApplicationPage);
}

void CoreSession::setInt(const char* key, std::int32_t value)
{
    applicationPage().setInt(Core::StringDatabase::instance()->intern(key), value);
}

} // namespace App
