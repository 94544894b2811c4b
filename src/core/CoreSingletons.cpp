/*
 * Puts the core's singleton records on the kit's singleton list, which start-up creates from the
 * head and shutdown releases in registration order. It has to run before Core::startup, whose
 * createAll call works on the records listed by then.
 */
#include "core/CoreSingletons.h"

#include "core/CoreInternals.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Registry.h"
#include "core/StringDatabase.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/HavokFileManager.h"
#include "core/Vfs/Win32HddLock.h"
#include "platform/kit/SingletonList.h"

namespace Core {

void registerCoreSingletons()
{
    kit::SingletonList::pushOnce(FsRoot::singletonRecord());
    kit::SingletonList::pushOnce(GenericManager::singletonRecord());
    kit::SingletonList::pushOnce(MessageCentral::singletonRecord());
    kit::SingletonList::pushOnce(StringDatabase::singletonRecord());
    kit::SingletonList::pushOnce(Registry::singletonRecord());
    // This record carries a null create function; Core::startup puts the instance in place itself
    // through replaceInstance.
    kit::SingletonList::pushOnce(CoreInternals::singletonRecord());
    kit::SingletonList::pushOnce(Win32HddLock::singletonRecord());
    kit::SingletonList::pushOnce(TaskScheduler::singletonRecord());
    kit::SingletonList::pushOnce(HavokFileManager::singletonRecord());
}

} // namespace Core
