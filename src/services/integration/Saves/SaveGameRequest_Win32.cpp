/*
 * Finishes a save in three polled steps that hand m_payload on: compressed, scrambled, then
 * written behind its size block. The writer must already hold the file's start. Each way out of a
 * running request either commits the writer or discards it.
 */
#include "services/integration/Saves/SaveGameRequest_Win32.h"

#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsReplacingWriter.h"
#include "services/integration/Saves/SaveContainer.h"

#include <span>
#include <utility>

namespace Integration {

SaveGameRequest_Win32::SaveGameRequest_Win32(Core::RefPtr<Core::FsReplacingWriter> writer,
                                             Core::RefPtr<Core::Buffer> game)
    : m_writer(std::move(writer)), m_game(std::move(game))
{
}

SaveGameRequest_Win32::~SaveGameRequest_Win32() = default;

void SaveGameRequest_Win32::cancel()
{
    // A finished request has already settled its writer, so a late cancel changes neither the file
    // nor the result.
    if (m_result != kResultRunning) {
        return;
    }
    finish(kResultCancelled);
    m_writer->discard();
    m_payload.clear();
}

bool SaveGameRequest_Win32::doWork()
{
    switch (m_state) {
    case 0: {
        const auto* bytes = m_game ? reinterpret_cast<const std::uint8_t*>(m_game->data()) : nullptr;
        m_gameBytes = m_game ? m_game->size() : 0;
        m_payload = SaveContainer::compress(std::span<const std::uint8_t>(bytes, m_gameBytes));
        // The uncompressed game is let go here; later steps need only its size, kept in
        // m_gameBytes.
        m_game.reset();
        if (m_payload.empty()) {
            m_writer->discard();
            finish(kResultFailed);
            return false;
        }
        m_state = 1;
        return true;
    }
    case 1:
        SaveContainer::scramble(m_payload);
        m_state = 2;
        return true;
    case 2: {
        // The block hashes the payload as stored, so it can be built only after state 1 has
        // scrambled it.
        const auto block = SaveContainer::sizeBlock(m_gameBytes, m_payload);
        const bool written = m_writer->writeAll(block.data(), block.size()) &&
                             m_writer->writeAll(m_payload.data(), m_payload.size());
        // The commit is reached only when both writes succeeded, so a partly written file never
        // replaces the old save.
        const bool inPlace = written && m_writer->commit() == Core::FsReplacingWriter::Outcome::Done;
        if (!inPlace) {
            m_writer->discard();
        }
        m_payload.clear();
        finish(inPlace ? kResultDone : kResultFailed);
        return false;
    }
    case kStateFinished: return false;
    default: unknownState(kSourceFile, __LINE__, "Integration::SaveGameRequest_Win32::doWork");
    }
}

} // namespace Integration
