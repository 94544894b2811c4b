/*
 * Keeps a constant table in step with a text resource. The constructor finds the resource,
 * subscribes to load messages, fills the table at once if it can, and then requests a load; each
 * later successful load comes back through onResourceLoaded() and apply() to parse(). Parsing
 * replaces the whole table, so names dropped from the text vanish from it. The table is held by
 * plain pointer and must outlive the loader.
 */
#include "render/ShaderConstantTableLoader.h"

#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"
#include "render/ShaderConstantTable.h"

#include <cstdlib>
#include <string>

namespace Render {

namespace {

constexpr const char* kFunction = "Render::ShaderConstantTableLoader::parse";

} // namespace

ShaderConstantTableLoader::ShaderConstantTableLoader(std::uint32_t pathHash, ShaderConstantTable* table,
                                                     std::uint32_t registerCount)
    : m_table(table), m_registerCount(registerCount)
{
    if (Core::GenericManager* manager = Core::GenericManager::instance()) {
        const Core::RefPtr<Core::ResourceBase> resource = manager->getResource(pathHash);
        m_resource = Core::RefPtr<Core::GenericResource>(static_cast<Core::GenericResource*>(resource.get()));
    }
    // Without a manager or a resource the loader stays idle: no subscription, and the table is
    // left as it was.
    if (!m_resource) {
        return;
    }
    // Connected before the load is requested below, so that its completion message cannot be
    // missed.
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        m_connection =
            queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &ShaderConstantTableLoader::onResourceLoaded);
    }
    // A file another loader holds loaded already sends no news: it is read now.
    if (m_resource->isLoaded()) {
        apply();
        return;
    }
    // Every shader is laid out against the tables as it loads, so the tables are read at once,
    // before any shader can load against an empty one; the load that follows keeps them current
    // when the file changes.
    if (Core::FsNode* node = m_resource->record().node()) {
        if (const Core::RefPtr<Core::FsHandle> handle = node->open()) {
            if (const Core::RefPtr<Core::Buffer> bytes = handle->readAll(); bytes && m_table != nullptr) {
                parse(std::string_view(bytes->data(), bytes->size()), *m_table, m_registerCount);
            }
        }
    }
    m_resource->requestLoad();
}

ShaderConstantTableLoader::~ShaderConstantTableLoader() = default;

void ShaderConstantTableLoader::onResourceLoaded(const Core::Message& message)
{
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    // Both id and manager must match, and the load must have succeeded; a failed load leaves the
    // last good table standing.
    if (done.resourceId() == m_resource->id() && done.manager() == m_resource->manager() && done.loaded()) {
        apply();
    }
}

void ShaderConstantTableLoader::apply()
{
    const Core::RefPtr<Core::Buffer> bytes = m_resource->buffer();
    if (m_table != nullptr && bytes) {
        parse(std::string_view(bytes->data(), bytes->size()), *m_table, m_registerCount);
    }
}

void ShaderConstantTableLoader::parse(std::string_view text, ShaderConstantTable& table, std::uint32_t registerCount)
{
    table.clear();
    while (!text.empty()) {
        // A last line without a line feed gives npos: substr then takes all the rest, and text
        // becomes empty, which ends the loop.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line[0] == ';' || line[0] == '/') {
            continue;
        }
        const std::size_t comma = line.find(',');
        // "World,4" passes; a line with no comma or with two, such as "a,b,c", is skipped without
        // a report.
        if (comma == std::string_view::npos || line.find(',', comma + 1) != std::string_view::npos) {
            continue;
        }
        const std::string name(line.substr(0, comma));
        const std::string value(line.substr(comma + 1));
        if (!value.empty() && value[0] == 's') {
            table.addSampler(name.c_str());
            continue;
        }
        // strtol stops at the first character that is no digit, so "4" with a trailing carriage
        // return still gives 4. A field that is no number gives 0 and ends in the report below.
        const long count = std::strtol(value.c_str(), nullptr, 10);
        if (count <= 0 || count > static_cast<long>(registerCount)) {
            CORE_REPORT(kReportCode, kFunction, "constant %s ignored: %ld registers (1 to %u)", name.c_str(), count,
                        registerCount);
            continue;
        }
        // No defaults come from the text, so these registers point at zeros. A repeated name keeps
        // the larger of its counts.
        table.addConstant(name.c_str(), static_cast<std::uint16_t>(count), nullptr);
    }
    // Runs after all lines, since the sort by register count needs the complete set.
    table.build();
}

} // namespace Render
