#pragma once
// The chronicle screen's proxy: opens and closes the chronicle window and turns each entry of
// the world's chronicle into its localised line. Main thread only.

#include "core/WideString.h"

#include <cstdint>

namespace Database {
struct ChronicleEntry;
class Trader;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Client {

class ClientData;

class UiProxyChronicle {
public:
    static constexpr std::uint32_t kWindow = 23;
    static constexpr std::uint8_t kKindCount = 69;

    ClientData* client() const { return m_client; }
    // The client, and the window closed.
    void setClient(ClientData* client)
    {
        m_client = client;
        m_open = false;
    }
    bool isOpen() const { return m_open; }

    // Asks the state manager to open or close the window; the flag follows when it agrees.
    void setOpen(bool open);

    // The line of the world's chronicle entry at the index and the entry's time value. False
    // without a world, for an index past the end, for an unknown kind, and when the entry names
    // a trader the client no longer knows (the line is then left unfilled).
    bool entryText(std::uint32_t index, Core::WideString& text, std::uint32_t& time) const;

private:
    Database::World* world() const;
    const Shared::DataMgr* rules() const;
    const Database::Trader* traderOf(std::uint32_t networkId) const;
    bool fill(const Database::ChronicleEntry& entry, Core::WideString& text) const;

    ClientData* m_client = nullptr;
    bool m_open = false;
};

} // namespace Client
