#pragma once
#include "services/integration/ConsoleUtility.h"

namespace Integration {

class ClientApp;
class Voice_Win32;

// The console utility over the lobby service, created by the platform for the client's lobby
// object.
class ConsoleUtility_Win32 : public ConsoleUtility {
public:
    explicit ConsoleUtility_Win32(ClientApp* client);
    ~ConsoleUtility_Win32() override;

    void update() override;
    // The voice chat of the lobby connection, made on the first request.
    Voice_Win32* getVoice();
};

} // namespace Integration
