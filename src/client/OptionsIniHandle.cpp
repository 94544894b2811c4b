/*
 * Turns the text of an INI source, found by its path hash, into a binary block of option defaults.
 * The first convert() requests the source, further calls look at how it stands, and once it no
 * longer streams its text goes through compile(), whose bytes become the returned buffer.
 */
#include "client/OptionsIniHandle.h"

#include "client/FileRequest.h"
#include "client/OptionValues.h"
#include "core/IniDocument.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"

namespace Client {

OptionsIniHandle::OptionsIniHandle(std::uint32_t sourcePathHash) : m_sourcePathHash(sourcePathHash) {}

OptionsIniHandle::~OptionsIniHandle() = default;

Core::RefPtr<Core::Buffer> OptionsIniHandle::convert()
{
    if (!m_requested) {
        m_requested = true;
        m_source = requestFile(m_sourcePathHash);
    }
    // Only the streaming state makes the caller come back later; a source that is absent or has no
    // buffer falls through and is compiled as empty text.
    if (m_source && m_source->record().state() == Core::ResourceManagerBase::ResourceData::Streaming) {
        return {};
    }
    const Core::RefPtr<Core::Buffer> source = m_source ? m_source->buffer() : Core::RefPtr<Core::Buffer>();
    std::vector<std::uint8_t> bytes =
        compile(source ? std::string_view(source->data(), source->size()) : std::string_view());
    m_source.reset();
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(std::move(bytes)));
}

std::vector<std::uint8_t> OptionsIniHandle::compile(std::string_view text)
{
    OptionValues values;
    Core::IniDocument document;
    document.parse(text.size(), text.data());
    values.readIni(document, true);
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive archive(stream);
    values.writeBinary(archive);
    archive.finish();
    return bytes;
}

} // namespace Client
