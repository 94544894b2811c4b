#pragma once
#include "services/integration/ConsoleUtility.h"

namespace Integration {

class ClientApp;

// The console utility over the lobby service, created by the platform for the client's lobby
// object.
class ConsoleUtility_Win32 : public ConsoleUtility {
public:
    explicit ConsoleUtility_Win32(ClientApp* client);
    ~ConsoleUtility_Win32() override;

    void update() override;
};

} // namespace Integration
