#pragma once
#include "core/StringDatabase.h"
#include "platform/kit/SingletonList.h"
#include "services/serialization/TypeLibrary.h"

namespace TestSupport {

// Puts a fresh type library and string database in their singleton slots for the life of a
// test and gives back what was there.
class FreshSingletons {
public:
    FreshSingletons()
        : m_previousLibrary(Serialization::TypeLibrary::install(new Serialization::TypeLibrary())),
          m_previousStrings(Core::StringDatabase::singletonRecord().instance)
    {
        Core::StringDatabase::singletonRecord().instance = new Core::StringDatabase();
    }
    ~FreshSingletons()
    {
        Serialization::TypeLibrary::install(m_previousLibrary)->removeReference();
        static_cast<Core::StringDatabase*>(Core::StringDatabase::singletonRecord().instance)->removeReference();
        Core::StringDatabase::singletonRecord().instance = m_previousStrings;
    }
    FreshSingletons(const FreshSingletons&) = delete;
    FreshSingletons& operator=(const FreshSingletons&) = delete;

    Serialization::TypeLibrary& library() const { return *Serialization::TypeLibrary::instance(); }

private:
    Serialization::TypeLibrary* m_previousLibrary;
    void* m_previousStrings;
};

} // namespace TestSupport
