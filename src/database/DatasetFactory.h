#pragma once
#include "core/ReferencedObject.h"

namespace kit {
struct SingletonRecord;
}

namespace Database {

// The database's start-up singleton; it has no operations of its own.
class DatasetFactory : public Core::ReferencedObjectUnchecked {
public:
    DatasetFactory() = default;
    ~DatasetFactory() override = default;

    // The registered singleton (null before start-up creates it).
    static DatasetFactory* instance();
    static kit::SingletonRecord& singletonRecord();
};

} // namespace Database
