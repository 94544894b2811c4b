#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/ShaderConstantTable.h"

#include <cstdint>
#include <string_view>

namespace Core {
class GenericResource;
class Message;
} // namespace Core

namespace Render {

// Fills a constant table from its ".sct" file, again whenever the file changes.
//
// The file is plain text, lines separated by LF. A line whose first character is ";" or "/" is a
// comment; every other line is split at ","; only lines of exactly two fields count: a name and
// a field beginning with "s" name a sampler, a name and a number n a float constant of n
// registers. Nothing is trimmed (a trailing carriage return changes neither).
class ShaderConstantTableLoader : public Core::ReferencedObject {
public:
    // Reports a ".sct" line it ignores.
    static constexpr std::uint32_t kReportCode = 0x2108;

    // Asks the generic manager for the file of the path hash and subscribes to the loads.
    // Constants of more registers than `registerCount` (the shader kind's register file) are
    // ignored with a report.
    ShaderConstantTableLoader(std::uint32_t pathHash, ShaderConstantTable* table,
                              std::uint32_t registerCount = ShaderConstantTable::kVertexRegisterCount);
    ~ShaderConstantTableLoader() override;

    // Empties the table, fills it from the text and builds it.
    static void parse(std::string_view text, ShaderConstantTable& table, std::uint32_t registerCount);

private:
    void onResourceLoaded(const Core::Message& message);
    void apply();

    Core::RefPtr<Core::GenericResource> m_resource;
    ShaderConstantTable* m_table;
    std::uint32_t m_registerCount;
    Core::MessageQueue::ConnectionRef m_connection;
};

} // namespace Render
