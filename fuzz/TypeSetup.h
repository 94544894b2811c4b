#pragma once
// The type library the binary archives need, installed as the process's, as the game does.
#include "database/DatabaseTypes.h"
#include "database/TownMap/TownSiteSet.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/SharedTypes.h"

// A new empty library; the caller registers the types its reader meets.
inline Serialization::TypeLibrary& installTypeLibrary()
{
    auto* library = new Serialization::TypeLibrary();
    Serialization::TypeLibrary::replaceInstance(library);
    library->removeReference(); // the singleton's reference keeps it
    return *library;
}

// The record types of the rule tables and their cache, with town lists of any length.
inline void installRuleTableTypes()
{
    Serialization::TypeLibrary& library = installTypeLibrary();
    Database::registerDatabaseTypes(library);
    Shared::registerSharedTypes(library);
    // Town lists of any length keep their neighbours.
    Database::TownSiteSet::setSiteCount(Database::TownSiteSet::kMaxSites);
}
