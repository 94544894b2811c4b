#include "render/Resources/ShaderNodes/ShaderHandle.h"

#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"

#include <array>
#include <cstring>
#include <mutex>

namespace Render {

namespace {

// Set on the main thread, read by the handles on the worker thread.
struct DefineTable {
    std::mutex lock;
    std::array<ShaderHandle::Define, ShaderHandle::kMaxGlobalDefines> defines{};
    std::size_t count = 0;
};

DefineTable& defineTable()
{
    static DefineTable table;
    return table;
}

} // namespace

ShaderHandle::~ShaderHandle() = default;

void ShaderHandle::setGlobalDefine(const char* name, const char* value)
{
    if (name == nullptr) {
        return;
    }
    DefineTable& table = defineTable();
    const std::lock_guard lock(table.lock);
    for (std::size_t i = 0; i < table.count; ++i) {
        if (std::strcmp(table.defines[i].name, name) == 0) {
            table.defines[i].value = value;
            return;
        }
    }
    if (table.count < kMaxGlobalDefines) {
        table.defines[table.count++] = Define{name, value};
    }
}

std::vector<ShaderHandle::Define> ShaderHandle::globalDefines()
{
    DefineTable& table = defineTable();
    const std::lock_guard lock(table.lock);
    return std::vector<Define>(table.defines.begin(), table.defines.begin() + static_cast<std::ptrdiff_t>(table.count));
}

void ShaderHandle::clearGlobalDefines()
{
    DefineTable& table = defineTable();
    const std::lock_guard lock(table.lock);
    table.count = 0;
}

bool ShaderHandle::inputReady(const Core::GenericResource& input)
{
    return input.isLoaded() && input.record().state() != Core::ResourceBase::ResourceData::Reloading;
}

Core::RefPtr<Core::Buffer> ShaderHandle::generate()
{
    for (const Core::RefPtr<Core::GenericResource>& input : m_inputs) {
        if (!inputReady(*input)) {
            return {};
        }
    }
    const std::vector<Define> defines = globalDefines();
    return compile(defines.data(), defines.size());
}

Core::GenericResource* ShaderHandle::includeFile(std::uint32_t pathHash)
{
    for (const Core::RefPtr<Core::GenericResource>& input : m_inputs) {
        if (input->id() == pathHash) {
            return input.get();
        }
    }
    Core::GenericManager* manager = Core::GenericManager::instance();
    const Core::RefPtr<Core::ResourceBase> resource =
        manager != nullptr ? manager->getResource(pathHash) : Core::RefPtr<Core::ResourceBase>();
    if (!resource) {
        return nullptr;
    }
    resource->requestLoad();
    m_inputs.emplace_back(static_cast<Core::GenericResource*>(resource.get()));
    if (m_inputs.size() > 1) {
        if (Core::FsRoot* root = Core::FsRoot::instance()) {
            root->addDependency(nodePathHash(), pathHash);
        }
    }
    return m_inputs.back().get();
}

} // namespace Render
