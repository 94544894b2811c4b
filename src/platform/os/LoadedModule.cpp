/*
 * Gives access to a shared object the process has already loaded, through an owned reference to
 * it. Finding one raises the loader's count for that module, and destruction or reassignment gives
 * the count back. Moving hands the reference over and leaves the source empty, and an empty object
 * answers symbol lookups with null.
 */
#include "platform/os/LoadedModule.h"

#include <dlfcn.h>
#include <utility>

namespace os {

std::optional<LoadedModule> LoadedModule::find(const char* name)
{
    // A null name would make the loader return the main program instead of a named module.
    if (name == nullptr) {
        return std::nullopt;
    }
    // The no-load flag makes this fail for a module that is absent instead of bringing it in.
    void* handle = ::dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return std::nullopt;
    }
    return LoadedModule(handle);
}

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
{
}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept
{
    if (this != &other) {
        // The reference held so far is given back before the new one is taken over, otherwise its
        // module could never be unloaded.
        if (m_handle != nullptr) {
            ::dlclose(m_handle);
        }
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

LoadedModule::~LoadedModule()
{
    if (m_handle != nullptr) {
        ::dlclose(m_handle);
    }
}

void* LoadedModule::symbol(const char* name) const
{
    return m_handle != nullptr ? ::dlsym(m_handle, name) : nullptr;
}

} // namespace os
