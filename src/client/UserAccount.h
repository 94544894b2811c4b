#pragma once
#include "core/WideString.h"

namespace Client {

struct LoginData;

// The player's account with the lobby service.
class UserAccount {
public:
    // The player's name as the account holds it.
    Core::WideString userName() const;
    // Signs the player in with the application's login data.
    void init(const LoginData& login);
};

} // namespace Client
