/*
 * Turns a set of INI sources into one generated buffer. convert() is meant to be polled: it
 * requests the sources once, gives null until each has settled, then passes their texts to the
 * compiler and wraps the saved result in a new buffer.
 */
#include "client/ClientConfigHandle.h"

#include "client/ClientConfigCompiler.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/GenericResource.h"
#include "shared/Data/Files/RuleFileRequest.h"

#include <string_view>

namespace Client {

static_assert(ClientConfigHandle::kSourceCount == ClientConfigCompiler::kSourceCount);

ClientConfigHandle::ClientConfigHandle() = default;

ClientConfigHandle::~ClientConfigHandle() = default;

Core::RefPtr<Core::Buffer> ClientConfigHandle::convert()
{
    if (m_firstCall) {
        m_firstCall = false;
        for (std::size_t source = 0; source < kSourceCount; ++source) {
            m_sources[source] = Shared::requestRuleFile(kSourcePaths[source]);
        }
    }
    for (const auto& source : m_sources) {
        if (!Shared::ruleFileSettled(source)) {
            return {};
        }
    }
    // The views in texts point into these buffers without owning them, so held must outlive
    // compile(). A source without content leaves its entry in texts untouched.
    std::array<Core::RefPtr<Core::Buffer>, kSourceCount> held;
    ClientConfigCompiler::SourceTexts texts;
    for (std::size_t source = 0; source < kSourceCount; ++source) {
        if (Shared::ruleFileHasContent(m_sources[source])) {
            held[source] = m_sources[source]->buffer();
        }
        if (held[source]) {
            texts[source] = std::string_view(held[source]->data(), held[source]->size());
        }
    }
    return Core::RefPtr<Core::Buffer>::adopt(
        new Core::ArrayBuffer<std::uint8_t>(ClientConfigCompiler::compile(texts).save()));
}

} // namespace Client
