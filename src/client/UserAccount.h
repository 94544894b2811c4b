#pragma once
#include "core/WideString.h"

namespace Client {

// The player's account with the lobby service.
class UserAccount {
public:
    // The player's name as the account holds it.
    Core::WideString userName() const;
};

} // namespace Client
