#pragma once
#include "core/RefPtr.h"
#include "services/integration/Saves/Request.h"

#include <cstdint>
#include <vector>

namespace Core {
class Buffer;
class ResourceBase;
} // namespace Core

namespace Integration {

// Reads a save file that the resource manager loads: state 0 waits for the file's bytes and
// checks them (result 3 for a file that is no save, 2 for any failed check or a file that
// cannot be read), state 1 unscrambles the payload, state 2 decompresses it into the game's U
// bytes (result 0 when exactly U bytes come out).
class LoadGameRequest_Win32 : public Request {
public:
    static constexpr const char* kSourceFile = ".\\Saves\\LoadGameRequest_Win32.cpp";

    // Without a resource the request is finished at once with result 2.
    LoadGameRequest_Win32(Core::RefPtr<Core::ResourceBase> file, std::uint32_t saveSignature);
    ~LoadGameRequest_Win32() override;

    void cancel() override;
    bool doWork() override;
    // The game's bytes once the request ended with result 0, else none.
    Core::RefPtr<Core::Buffer> getBuffer() const;

private:
    Core::RefPtr<Core::ResourceBase> m_file;
    std::uint32_t m_saveSignature;
    std::vector<std::uint8_t> m_payload;
    std::vector<std::uint8_t> m_game;
    Core::RefPtr<Core::Buffer> m_buffer;
};

} // namespace Integration
