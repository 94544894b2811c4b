#pragma once
// The type library with the database's record classes and an empty string database, for the
// benchmarks that save or load worlds; both are taken away again when it goes.
#include "core/StringDatabase.h"
#include "database/DatabaseTypes.h"
#include "services/serialization/TypeLibrary.h"

struct RecordTypes {
    RecordTypes()
    {
        Serialization::TypeLibrary::replaceInstance(Core::makeRef<Serialization::TypeLibrary>().get());
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
    }
    ~RecordTypes()
    {
        Serialization::TypeLibrary::replaceInstance(nullptr);
        Core::StringDatabase::replaceInstance(nullptr);
    }
    RecordTypes(const RecordTypes&) = delete;
    RecordTypes& operator=(const RecordTypes&) = delete;
};
