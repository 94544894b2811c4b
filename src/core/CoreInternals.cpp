#include "core/CoreInternals.h"

#include "core/SingletonInstance.h"
#include "platform/kit/SingletonList.h"

namespace Core {

namespace {

kit::SingletonRecord s_record{
    "CoreInternals",
    nullptr,
    [](void* p) { static_cast<CoreInternals*>(p)->removeReference(); },
};

} // namespace

CoreInternals::CoreInternals() { createUpdateDelegate(); }

void CoreInternals::createUpdateDelegate()
{
    m_updateDelegate = RefPtr<UpdateDelegate>::adopt(new UpdateDelegate());
}

CoreInternals* CoreInternals::instance() { return static_cast<CoreInternals*>(s_record.instance); }

void CoreInternals::replaceInstance(CoreInternals* internals) { replaceSingletonInstance(s_record, internals); }

kit::SingletonRecord& CoreInternals::singletonRecord() { return s_record; }

} // namespace Core
