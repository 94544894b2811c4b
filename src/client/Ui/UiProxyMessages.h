#pragma once
// The user messages and the advisor hints. Server actions and other proxies post a message by its
// kind (0..50); at most one message of a kind waits or shows at a time, one is released every 2
// seconds (GUI signal 68) and shows for 3; a message that waited about 6 seconds is dropped. Some
// kinds only play a sound. The HUD reads the released message's localised text, and the list of
// advisor hints beside it. Main thread only.

#include "core/WideString.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Client {

class ClientData;

// One message slot.
struct UserMessageEntry {
    std::int32_t kind = 51;
    std::uint8_t parameter = 0;
    std::uint8_t icon = 0;
    std::int32_t amount = 0;
    Core::WideString text;
};

struct AdvisorHint {
    // The types of hint.
    static constexpr std::int32_t kTown = 0;
    static constexpr std::int32_t kConvoy = 1;
    static constexpr std::int32_t kChronicle = 2;
    static constexpr std::int32_t kInformation = 3;

    std::int32_t id = 0;
    std::int32_t type = 0;
    std::int32_t variant = 0;
    std::int32_t town = 0;
    float timeAdded = 0.0f;
};

class UiProxyMessages {
public:
    static constexpr std::uint32_t kLastKind = 50;
    static constexpr std::uint32_t kKindCount = kLastKind + 1;
    // Peer names are cut to this many characters before they are shown.
    static constexpr std::size_t kPeerNameLength = 20;
    // The time a hint's entry counts as aged.
    static constexpr float kAged = 3.40282e38f;

    UiProxyMessages();

    // Stores the client and starts afresh: nothing waits, no blocks, counters cleared, hint ids
    // from 1. Hints already stored stay. True.
    bool connect(ClientData* client);
    ClientData* client() const { return m_client; }
    // Leaves the client (the set's reset).
    void setClient(ClientData* client) { m_client = client; }

    // Once per frame with the client clock in seconds.
    void update(float now);
    float lastUpdate() const { return m_lastUpdate; }

    // Posts a message of the kind with its values.
    void playSignal(std::uint32_t kind, std::int32_t amount, std::uint8_t icon, std::uint8_t parameter,
                    std::u16string_view text);
    // Blocks posts of the kind for the time, or lifts the block for 0 seconds or less.
    void blockMessage(std::uint32_t kind, float seconds);
    bool isBlocked(std::uint32_t kind) const { return kind < kKindCount && m_blocked[kind]; }

    // The text of a kind released within the last 2 seconds; false when there is none. Peer
    // names in it are escaped for the HTML text fields.
    bool messageText(std::uint32_t kind, Core::WideString& text) const;

    // Advisor advice by the user's advisor settings.
    void townAdvice(std::uint32_t town);
    void convoyAdvice();

    void addHint(std::int32_t type, std::int32_t variant, std::int32_t town);
    // The hint's text and icon kind; false when no hint has the id.
    bool hintText(std::int32_t id, Core::WideString& text, std::int32_t& iconKind) const;
    // The clicked hint's action; false when no hint has the id.
    bool activateHint(std::int32_t id);
    void removeHint(std::int32_t id);
    const std::vector<AdvisorHint>& hints() const { return m_hints; }

    const UserMessageEntry& entry(std::uint32_t kind) const { return m_slots[kind]; }
    float timer(std::uint32_t kind) const { return m_timers[kind]; }
    bool isActive() const { return m_active; }

private:
    void signal(std::int32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const;
    void playEvent(const char* path) const;
    bool soundOn() const;
    void release();
    bool buildText(const UserMessageEntry& slot, Core::WideString& text) const;
    Core::WideString convoyName(std::int32_t networkId, bool& known) const;

    ClientData* m_client = nullptr;
    std::array<UserMessageEntry, kKindCount> m_slots{};
    std::array<bool, kKindCount> m_blocked{};
    std::array<float, kKindCount> m_timers{};
    float m_coolDown = 0.0f;
    float m_lastUpdate = 0.0f;
    bool m_active = false;
    std::uint32_t m_postSerial = 0;
    std::int32_t m_nextHintId = -1;
    float m_nextAdvice = 0.0f;
    std::vector<AdvisorHint> m_hints;
    std::uint8_t m_noTargetReleases = 0;
};

} // namespace Client
