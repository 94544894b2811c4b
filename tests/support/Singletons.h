#pragma once
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

namespace TestSupport {

// Puts a fresh type library and string database in their singleton places for the life of a
// test and then puts back what was there.
class FreshSingletons {
public:
    FreshSingletons() = default;
    FreshSingletons(const FreshSingletons&) = delete;
    FreshSingletons& operator=(const FreshSingletons&) = delete;

    Serialization::TypeLibrary& library() const { return *Serialization::TypeLibrary::instance(); }

private:
    ReplacedInstance<Core::StringDatabase> m_strings{Core::makeRef<Core::StringDatabase>().get()};
    ReplacedInstance<Serialization::TypeLibrary> m_library{Core::makeRef<Serialization::TypeLibrary>().get()};
};

} // namespace TestSupport
