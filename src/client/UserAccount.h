#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/WideString.h"

#include <cstdint>
#include <string>

namespace Core {
class Message;
} // namespace Core

namespace Client {

class ClientData;
struct LoginData;

// The player's account with the lobby service: whether the player is signed in or uses a local
// profile, the name, and what the account waits for. Requests go through the lobby client
// (MainApp); their outcome arrives as MessageAccountUpdate and is shown through the GUI signals
// UserName and Account.
class UserAccount {
public:
    enum AccountState : int { kNone = 0, kLocalProfile = 1, kSignedIn = 2 };
    enum Pending : int { kNothing = 1, kSigningIn = 2, kSigningOut = 3, kChangingName = 4 };

    UserAccount() = default;
    UserAccount(const UserAccount&) = delete;
    UserAccount& operator=(const UserAccount&) = delete;

    // Keeps the login's user name and password and listens for the account messages on the
    // client's queue.
    void init(ClientData* client, const LoginData& login);

    void signIn();
    void signInWithPassword(const std::string& password);
    // As signIn, under the given name (with the login's password).
    void signInWithName(const Core::WideString& name);
    void useLocalProfile(const Core::WideString& name);
    void signOut();
    void changeName(const Core::WideString& newName);

    // The name the login handed in for signing in; may be empty.
    const std::string& signInName() const { return m_user; }
    // The player's name as the account holds it.
    Core::WideString userName() const { return m_name; }
    AccountState accountState() const { return m_accountState; }
    Pending pending() const { return m_pending; }

private:
    void onAccountUpdate(const Core::Message& message);
    bool isBusy() const;

    ClientData* m_client = nullptr;
    AccountState m_accountState = kNone;
    Pending m_pending = kNothing;
    std::string m_user;
    std::string m_password;
    Core::WideString m_name;
    Core::WideString m_newName;
    Core::MessageQueue::ConnectionRef m_connection;
};

} // namespace Client
