#pragma once
#include <string>

namespace Client {

// The sign-in handed from the application to the game and on to the user account.
struct LoginData {
    std::string user;
    std::string password;
};

} // namespace Client
