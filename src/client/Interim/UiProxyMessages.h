#pragma once
// Stand-in for the messages proxy until the UI data layer exists: it keeps which kinds of user
// message are blocked, and blocks a kind for a time through the client's real-time events; user
// messages and notices are logged ("UiProxyMessages::setMessageBlock(7, 3)",
// "UiProxyMessages::playSignal(17, 0, 0, 0)", "UiProxyMessages::addNotice(2, 0, 0)",
// "UiProxyMessages::takeValue(4)").

#include <array>
#include <cstdint>
#include <string_view>

namespace Client {

class ClientContext;

class UiProxyMessages {
public:
    static constexpr std::uint32_t kLastKind = 50;

    ClientContext* client() const { return m_client; }
    void setClient(ClientContext* client) { m_client = client; }

    // Kinds above the last are ignored. A positive time blocks a kind that is not blocked and
    // makes its block end that many seconds after the client's event list last ran; a kind
    // blocked already keeps its end. A time of 0 or less ends the block.
    void setMessageBlock(std::uint32_t kind, float seconds);
    bool isBlocked(std::uint32_t kind) const { return kind <= kLastKind && m_blocked[kind]; }

    // Shows the user message of the kind (below 51) and plays its sound.
    void playSignal(std::uint32_t kind, std::uint32_t value, std::int32_t a, std::int32_t b, std::u16string_view text);
    // Appends a notice entry and tells the GUI of it.
    void addNotice(std::int32_t a, std::int32_t b, std::int32_t c);
    // Takes a value that the synchronisation brings for the user messages (a convoy's flag
    // byte turning on, an office's value).
    void takeValue(std::uint32_t value);

    // Joins the proxy set (logged "UiProxyMessages::connect").
    void connect(ClientContext* client);
    // Per frame, with the client time.
    void update(float time) { m_frameTime = time; }
    float lastUpdate() const { return m_frameTime; }
    // The message counter the GUI reads, and the value it takes when the user messages have
    // taken a new value.
    std::uint32_t messageCounter() const { return m_messageCounter; }
    std::uint32_t pendingMessageCounter() const { return m_pendingMessageCounter; }
    void setPendingMessageCounter(std::uint32_t value) { m_pendingMessageCounter = value; }
    void takePendingMessageCounter() { m_messageCounter = m_pendingMessageCounter; }

private:
    float m_frameTime = 0.0f;
    std::uint32_t m_messageCounter = 0;
    std::uint32_t m_pendingMessageCounter = 0;
    ClientContext* m_client = nullptr;
    std::array<bool, kLastKind + 1> m_blocked{};
};

} // namespace Client
