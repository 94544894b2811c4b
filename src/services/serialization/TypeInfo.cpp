/*
 * Builds the function name that a refused import is reported under, from the readable name of the
 * class.
 */
#include "services/serialization/IBaseTypeInfo.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Serialization {

std::string loadFunctionName(const std::type_info& type)
{
    int status = 0;
    // The demangler's buffer comes from malloc, so std::free must release it.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    &std::free);
    const std::string className = status == 0 && demangled ? demangled.get() : type.name();
    return "Serialization::TypeInfo<class " + className +
           ",class Serialization::BinaryInArchive,class Serialization::BinaryOutArchive>::load_construct";
}

} // namespace Serialization
