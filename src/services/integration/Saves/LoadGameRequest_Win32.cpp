/*
 * Turns a loaded save file into the game's bytes, one state per doWork() call, where true asks for
 * another call and false means finished. The file's payload is copied into m_payload, unscrambled
 * there and decompressed into m_game, which ends up in m_buffer. A failed check ends the request
 * early.
 */
#include "services/integration/Saves/LoadGameRequest_Win32.h"

#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FileBytesResource.h"
#include "services/integration/Saves/SaveContainer.h"

#include <span>
#include <utility>

namespace Integration {

LoadGameRequest_Win32::LoadGameRequest_Win32(Core::RefPtr<Core::ResourceBase> file, std::uint32_t saveSignature)
    : m_file(std::move(file)), m_saveSignature(saveSignature)
{
    // Finishing here keeps doWork() from reaching state 0, which uses m_file unchecked.
    if (!m_file) {
        finish(kResultFailed);
    }
}

LoadGameRequest_Win32::~LoadGameRequest_Win32() = default;

void LoadGameRequest_Win32::cancel()
{
    Request::cancel();
    // The data go only if the base class recorded the cancellation. m_buffer can stay, since
    // getBuffer() hands it out for kResultDone alone.
    if (m_result == kResultCancelled) {
        m_file.reset();
        m_payload.clear();
        m_game.clear();
    }
}

bool LoadGameRequest_Win32::doWork()
{
    switch (m_state) {
    case 0: {
        if (!m_file->isLoaded()) {
            if (m_file->hasFailed()) {
                m_file.reset();
                finish(kResultFailed);
                return false;
            }
            return true;
        }
        // Resources of the file managers hold the file's bytes.
        const Core::RefPtr<Core::Buffer> bytes = static_cast<const Core::FileBytesResource&>(*m_file).buffer();
        // The local reference in bytes keeps the buffer alive for the span below.
        m_file.reset();
        const std::span<const std::uint8_t> file =
            bytes ? std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size())
                  : std::span<const std::uint8_t>();
        const SaveContainer::Parsed parsed = SaveContainer::parse(file, m_saveSignature);
        if (parsed.check != SaveContainer::Check::Ok) {
            finish(parsed.check == SaveContainer::Check::Foreign ? kResultForeign : kResultFailed);
            return false;
        }
        const auto payload = file.subspan(parsed.payloadOffset, parsed.payloadSize);
        m_payload.assign(payload.begin(), payload.end());
        m_game.resize(parsed.gameBytes);
        m_state = 1;
        return true;
    }
    case 1:
        // Works in place, so it must run once per payload; moving on to state 2 ensures that.
        SaveContainer::scramble(m_payload);
        m_state = 2;
        return true;
    case 2: {
        const bool whole = SaveContainer::decompress(m_payload, m_game);
        m_payload.clear();
        if (whole) {
            m_buffer = Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(std::move(m_game)));
        }
        // Drops partial output after a failure.
        m_game.clear();
        finish(whole ? kResultDone : kResultFailed);
        return false;
    }
    case kStateFinished: return false;
    default: unknownState(kSourceFile, __LINE__, "Integration::LoadGameRequest_Win32::doWork");
    }
}

Core::RefPtr<Core::Buffer> LoadGameRequest_Win32::getBuffer() const
{
    return m_result == kResultDone ? m_buffer : Core::RefPtr<Core::Buffer>();
}

} // namespace Integration
