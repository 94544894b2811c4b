#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/RegistryPage.h"

#include <cstdint>
#include <unordered_map>

namespace Core {

// In-memory store of typed settings in named pages; nothing of it is saved. Pages are found
// by the name hash of their name.
class Registry : public ReferencedObject, public CountedSingleton<Registry, SingletonCreation::ByList> {
public:
    static constexpr const char* kSingletonName = "Registry";

    static constexpr const char* kApplicationPage = "Application";

    // Keys of the page "Application".
    static constexpr const char* kMemoryMode = "MemoryMode";
    static constexpr const char* kNettrack = "Nettrack";
    static constexpr const char* kSafeMode = "SafeMode";
    static constexpr const char* kMaxSoundCfg = "maxSoundCfg";
    static constexpr const char* kShaderCompiler = "ShaderCompiler";
    static constexpr const char* kBuildArchives = "BuildArchives";
    static constexpr const char* kHttpActive = "HttpActive";
    static constexpr std::int32_t kDefaultMaxSoundCfg = 6;

    // False (nothing done) when the page exists already.
    bool createApplicationPage();
    // The page of that name, or null.
    RegistryPage* findPage(const char* name) const;

private:
    std::unordered_map<std::uint32_t, RefPtr<RegistryPage>> m_pages;
};

} // namespace Core
