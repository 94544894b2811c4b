/*
 * Holds the part of shader generation that does not depend on the device: the shared define table
 * and the list of files a shader reads. generate refuses to compile until every input known so far
 * is ready, then passes a snapshot of the defines to the derived class's compile. That call finds
 * its files through includeFile, which adds new ones to the list, so a later generate waits for
 * them as well.
 */
#include "render/Resources/ShaderNodes/ShaderHandle.h"

#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"

#include <mutex>

namespace Render {

namespace {

// Set on the main thread, read by the handles on the worker thread. The texts are copied: the
// table outlives the string database that interned the caller's.
struct DefineTable {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> defines;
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
    const std::string text = value != nullptr ? value : "";
    DefineTable& table = defineTable();
    const std::lock_guard lock(table.lock);
    for (auto& define : table.defines) {
        // Compares the text, not the pointer, so equal names from different callers share one
        // entry.
        if (define.first == name) {
            define.second = text;
            return;
        }
    }
    // A new name beyond the limit is dropped without notice, while names already held can still be
    // changed.
    if (table.defines.size() < kMaxGlobalDefines) {
        table.defines.emplace_back(name, text);
    }
}

std::vector<std::pair<std::string, std::string>> ShaderHandle::globalDefines()
{
    DefineTable& table = defineTable();
    const std::lock_guard lock(table.lock);
    // Copied while the lock is held, so the caller can go through the result without it.
    return table.defines;
}

void ShaderHandle::clearGlobalDefines()
{
    DefineTable& table = defineTable();
    const std::lock_guard lock(table.lock);
    table.defines.clear();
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
    // The defines passed on point into these strings, so this copy has to live until compile
    // returns.
    const std::vector<std::pair<std::string, std::string>> table = globalDefines();
    std::vector<Define> defines;
    defines.reserve(table.size());
    for (const auto& [name, value] : table) {
        defines.push_back(Define{name.c_str(), value.c_str()});
    }
    return compile(defines.data(), defines.size());
}

Core::GenericResource* ShaderHandle::includeFile(std::uint32_t pathHash)
{
    // A file included twice, or a source that includes itself, gets the existing entry and no
    // second dependency.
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
    // The first input is the source, whose dependency registerHandle has already added.
    if (m_inputs.size() > 1) {
        if (Core::FsRoot* root = Core::FsRoot::instance()) {
            root->addDependency(nodePathHash(), pathHash);
        }
    }
    return m_inputs.back().get();
}

} // namespace Render
