#pragma once
// Stand-in for the messages proxy until the UI data layer exists: it keeps which kinds of user
// message are blocked, and blocks a kind for a time through the client's real-time events. Each
// block is logged ("UiProxyMessages::setMessageBlock(7, 3)").

#include <array>
#include <cstdint>

namespace Client {

class ClientData;

class UiProxyMessages {
public:
    static constexpr std::uint32_t kLastKind = 50;

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }

    // Kinds above the last are ignored. A positive time blocks a kind that is not blocked and
    // makes its block end that many seconds after the client's event list last ran; a kind
    // blocked already keeps its end. A time of 0 or less ends the block.
    void setMessageBlock(std::uint32_t kind, float seconds);
    bool isBlocked(std::uint32_t kind) const { return kind <= kLastKind && m_blocked[kind]; }

private:
    ClientData* m_client = nullptr;
    std::array<bool, kLastKind + 1> m_blocked{};
};

} // namespace Client
