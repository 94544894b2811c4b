/*
 * Keeps the account's state and turns requests into lobby calls. A request records in m_pending
 * what is awaited, and the next account message is read in that light, since the same code means
 * different things for a sign-in and a name change. A local profile needs no lobby, so its changes
 * take effect and are signalled at once. The GUI learns of results through numbered signals.
 */
#include "client/UserAccount.h"

#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/LoginData.h"
#include "client/MainApp.h"
#include "client/MessageAccountUpdate.h"

namespace Client {

namespace {

void signal(ClientData* client, GuiSignalId id, std::int32_t value)
{
    // Without a client or a dispatcher the signal is dropped and the account's state still
    // changes.
    if (GuiSignalDispatcher* signals = client != nullptr ? client->getGuiSignals() : nullptr) {
        signals->send(id, value, -1, 0);
    }
}

} // namespace

void UserAccount::init(ClientData* client, const LoginData& login)
{
    m_client = client;
    m_user = login.user;
    m_password = login.password;
    m_pending = kNothing;
    Core::MessageQueue* queue = client != nullptr ? client->getMessageQueue() : nullptr;
    if (queue != nullptr) {
        // The message goes to onAccountUpdate for as long as m_connection holds the connection.
        m_connection = queue->connect(MessageAccountUpdate::kId, this, &UserAccount::onAccountUpdate);
    }
}

bool UserAccount::isBusy() const
{
    // A sign-out or a name change under way counts as busy too, because the state stays kSignedIn
    // until the answer comes.
    return m_accountState == kLocalProfile || m_accountState == kSignedIn || m_pending == kSigningIn;
}

void UserAccount::signIn()
{
    if (isBusy()) {
        return;
    }
    if (MainApp* lobby = m_client != nullptr ? m_client->getMainApp() : nullptr) {
        lobby->requestSignIn(m_user);
    }
    m_pending = kSigningIn;
}

void UserAccount::signInWithPassword(const std::string& password)
{
    if (isBusy()) {
        return;
    }
    if (MainApp* lobby = m_client != nullptr ? m_client->getMainApp() : nullptr) {
        lobby->requestSignInWithPassword(m_user, password);
    }
    m_pending = kSigningIn;
}

void UserAccount::signInWithName(const Core::WideString& name)
{
    if (isBusy()) {
        return;
    }
    if (MainApp* lobby = m_client != nullptr ? m_client->getMainApp() : nullptr) {
        // Here the given name replaces the login's user name for this one request; m_user stays as
        // it was.
        lobby->requestSignInWithPassword(name.toUtf8Buffer(), m_password);
    }
    m_pending = kSigningIn;
}

void UserAccount::useLocalProfile(const Core::WideString& name)
{
    if (isBusy()) {
        return;
    }
    m_name = name;
    m_accountState = kLocalProfile;
    // The same value that a successful sign-in sends first.
    signal(m_client, GuiSignalId::Account, 4);
}

void UserAccount::signOut()
{
    if (m_accountState == kSignedIn) {
        // A second call while the first is unanswered sends no further request.
        if (m_pending != kSigningOut) {
            if (MainApp* lobby = m_client != nullptr ? m_client->getMainApp() : nullptr) {
                lobby->requestSignOut();
            }
            // The state and the name are kept until the lobby answers; onAccountUpdate clears
            // them.
            m_pending = kSigningOut;
        }
    } else if (m_accountState == kLocalProfile) {
        m_accountState = kNone;
        m_name = Core::WideString();
        signal(m_client, GuiSignalId::Account, 6);
    }
}

void UserAccount::changeName(const Core::WideString& newName)
{
    if (m_pending == kChangingName) {
        return;
    }
    // An unchanged name is reported as a success without asking the lobby.
    if (newName == m_name) {
        signal(m_client, GuiSignalId::UserName, 0);
        return;
    }
    if (m_accountState == kLocalProfile) {
        m_name = newName;
        signal(m_client, GuiSignalId::UserName, 0);
    } else if (m_accountState == kSignedIn) {
        // The wish is parked in m_newName: m_name must keep the old name in case the lobby
        // refuses.
        m_newName = newName;
        if (MainApp* lobby = m_client != nullptr ? m_client->getMainApp() : nullptr) {
            lobby->requestUserName(newName.toUtf8Buffer());
        }
        m_pending = kChangingName;
    }
}

void UserAccount::onAccountUpdate(const Core::Message& message)
{
    const auto* update = dynamic_cast<const MessageAccountUpdate*>(&message);
    if (update == nullptr) {
        return;
    }
    const std::uint32_t code = update->code();
    // A lost sign-in is handled before the pending request is looked at, since it can come at any
    // time. It also ends whatever was awaited, so a name change under way gets no UserName signal.
    if (code == MessageAccountUpdate::kSignInLost && m_accountState == kSignedIn) {
        m_accountState = kNone;
        m_pending = kNothing;
        m_name = Core::WideString();
        signal(m_client, GuiSignalId::Account, 8);
        return;
    }
    // With nothing pending, the message is ignored.
    switch (m_pending) {
    case kSigningIn:
        switch (code) {
        case 0: // the lobby could not be reached
        case 2:
            signal(m_client, GuiSignalId::Account, 0);
            break;
        // The one code that signs the player in. The name is taken from the message, so it may
        // differ from the one used to sign in.
        case 3:
            m_name = update->name();
            m_accountState = kSignedIn;
            signal(m_client, GuiSignalId::Account, 4);
            signal(m_client, GuiSignalId::Account, 7);
            break;
        case 4:
            signal(m_client, GuiSignalId::Account, 1);
            break;
        case 5:
            signal(m_client, GuiSignalId::Account, 2);
            break;
        case 6:
            signal(m_client, GuiSignalId::Account, 3);
            break;
        default:
            signal(m_client, GuiSignalId::Account, 5);
            break;
        }
        m_pending = kNothing;
        break;
    // The code is not looked at: whatever the answer, the player ends up signed out.
    case kSigningOut:
        signal(m_client, GuiSignalId::Account, 6);
        signal(m_client, GuiSignalId::Account, 7);
        m_accountState = kNone;
        m_name = Core::WideString();
        m_pending = kNothing;
        break;
    case kChangingName:
        switch (code) {
        case 0:
            signal(m_client, GuiSignalId::UserName, 3);
            break;
        case 3:
            // Only now does the name parked by changeName become the account's name.
            m_name = m_newName;
            signal(m_client, GuiSignalId::UserName, 0);
            break;
        case 4:
            signal(m_client, GuiSignalId::UserName, 1);
            break;
        case 5:
            signal(m_client, GuiSignalId::UserName, 2);
            break;
        // Other codes end the waiting without a signal, and the old name stays.
        default:
            break;
        }
        m_pending = kNothing;
        break;
    default:
        break;
    }
}

} // namespace Client
