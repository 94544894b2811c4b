#pragma once
#include "core/RefPtr.h"
#include "services/integration/Saves/Request.h"

#include <cstdint>
#include <vector>

namespace Core {
class Buffer;
class FsReplacingWriter;
} // namespace Core

namespace Integration {

// Writes the rest of a save whose start is written already: state 0 compresses the game,
// state 1 scrambles it, state 2 writes U, the two hashes and the payload and puts the file in
// place of the old one. A save that cannot be stored whole (no game data, more than a save
// holds, a failed write) ends with result 2; a failed or cancelled save leaves the old file as it
// was.
class SaveGameRequest_Win32 : public Request {
public:
    static constexpr const char* kSourceFile = ".\\Saves\\SaveGameRequest_Win32.cpp";

    SaveGameRequest_Win32(Core::RefPtr<Core::FsReplacingWriter> writer, Core::RefPtr<Core::Buffer> game);
    ~SaveGameRequest_Win32() override;

    void cancel() override;
    bool doWork() override;

private:
    Core::RefPtr<Core::FsReplacingWriter> m_writer;
    Core::RefPtr<Core::Buffer> m_game;
    std::vector<std::uint8_t> m_payload;
    std::uint32_t m_gameBytes = 0; // U
};

} // namespace Integration
