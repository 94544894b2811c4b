#pragma once
#include "client/ClientData.h"
#include "shared/Sync/RtEvent.h"

#include <cstdint>

namespace Client {

// The client's autosave timer: asks the server for an autosave each time it is due, for as long
// as the client holds a world.
class RtEventAutosave : public Shared::RtEvent<ClientData> {
public:
    // The local player slot of the hosting player's client.
    static constexpr std::uint8_t kHostSlot = 0;
    // The save slot of the autosave.
    static constexpr std::uint8_t kSaveSlot = 0;

    using Shared::RtEvent<ClientData>::RtEvent;

    // The time the next autosave is due (the option `autosaveTimer` in seconds from now), or 0
    // to end: without a world, or with autosaving switched off.
    float run(ClientData& client, float now) override;
};

} // namespace Client
