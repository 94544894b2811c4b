#pragma once
#include "core/CountedSingleton.h"
#include "core/ReferencedObject.h"

namespace Database {

// The database's start-up singleton; it has no operations of its own.
class DatasetFactory : public Core::ReferencedObjectUnchecked,
                       public Core::CountedSingleton<DatasetFactory, Core::SingletonCreation::ByList> {
public:
    static constexpr const char* kSingletonName = "DatasetFactory";

    DatasetFactory() = default;
    ~DatasetFactory() override = default;
};

} // namespace Database
