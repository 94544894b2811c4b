#pragma once
#include "client/ClientData.h"
#include "shared/Sync/RtEvent.h"

namespace Client {

// The client's autosave timer: asks the server for an autosave each time it is due.
class RtEventAutosave : public Shared::RtEvent<ClientData> {
public:
    using Shared::RtEvent<ClientData>::RtEvent;

    // The time the next autosave is due.
    float run(ClientData& client, float now) override;
};

} // namespace Client
