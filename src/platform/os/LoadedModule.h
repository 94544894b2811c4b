#pragma once
#include <optional>

namespace os {

// A shared object that is already part of the process, found by its name without loading
// anything new. Holding one keeps the module loaded.
class LoadedModule {
public:
    // No value when no module of that name is loaded.
    static std::optional<LoadedModule> find(const char* name);

    LoadedModule(LoadedModule&& other) noexcept;
    LoadedModule& operator=(LoadedModule&& other) noexcept;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule();

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;

private:
    explicit LoadedModule(void* handle) : m_handle(handle) {}
    void* m_handle = nullptr;
};

} // namespace os
