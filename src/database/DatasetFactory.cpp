/*
 * Describes to the singleton list how the factory is created and let go.
 */
#include "database/DatasetFactory.h"

#include "platform/kit/SingletonList.h"

namespace Database {

namespace {

// Teardown gives up a reference instead of deleting, because the object is counted.
kit::SingletonRecord s_record{
    "DatasetFactory",
    []() -> void* { return new DatasetFactory(); },
    [](void* p) { static_cast<DatasetFactory*>(p)->removeReference(); },
};

} // namespace

DatasetFactory* DatasetFactory::instance() { return static_cast<DatasetFactory*>(s_record.instance); }

kit::SingletonRecord& DatasetFactory::singletonRecord() { return s_record; }

} // namespace Database
