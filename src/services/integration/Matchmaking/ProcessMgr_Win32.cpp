/*
 * Owns the single running lobby process and tells the client when it ends. Each start method
 * cancels what runs, then installs a new process, which does its work only when step() is called.
 * A process that reports its end goes through end(false), a cancelled one through end(true), and
 * both lead to onProcessEnded() if there is a client. Connection notices are passed on to the
 * running process.
 */
#include "services/integration/Matchmaking/ProcessMgr_Win32.h"

#include "services/integration/ClientApp.h"
#include "services/integration/Matchmaking/Processes_Win32.h"

namespace Integration {

ProcessMgr_Win32::ProcessMgr_Win32(ClientApp* client, Lobby2Client* lobby, Network::System* system)
    : m_client(client), m_lobby(lobby), m_system(system)
{
}

// Defined here because the header only forward-declares Process, which unique_ptr must see whole
// to delete. A process still running is destroyed without onProcessEnded().
ProcessMgr_Win32::~ProcessMgr_Win32() = default;

void ProcessMgr_Win32::start(int kind, std::unique_ptr<Process> process)
{
    m_currentKind = kind;
    m_current = std::move(process);
}

void ProcessMgr_Win32::startLocalSignin()
{
    // The old process ends before the new one is built: starting this during a search first gives
    // onProcessEnded(10, true), then the kind becomes 0.
    cancel();
    start(kProcessLocalSignin, std::make_unique<LocalSigninProcess_Win32>(m_lobby, m_system));
}

void ProcessMgr_Win32::startSignin(const SigninData& data)
{
    cancel();
    start(kProcessSignin, std::make_unique<SigninProcess_Win32>(m_lobby, m_system, data));
}

void ProcessMgr_Win32::startSignout()
{
    cancel();
    start(kProcessSignout, std::make_unique<SignoutProcess_Win32>(m_lobby, m_system));
}

void ProcessMgr_Win32::startUpdateUserName(const UserNameData& data)
{
    cancel();
    start(kProcessUserName, std::make_unique<UpdateUserNameProcess_Win32>(m_lobby, m_system, data));
}

void ProcessMgr_Win32::startStorageSelect()
{
    cancel();
    start(kProcessStorageSelect, std::make_unique<StorageSelectProcess_Win32>(m_lobby, m_system));
}

void ProcessMgr_Win32::startSave()
{
    cancel();
    start(kProcessSave, std::make_unique<SaveProcess_Win32>(m_lobby, m_system));
}

void ProcessMgr_Win32::startRegisterMatch(const RegisterMatchData& data)
{
    cancel();
    start(kProcessRegisterMatch, std::make_unique<RegisterMatchProcess_Win32>(m_lobby, m_system, data));
}

void ProcessMgr_Win32::startDeregisterMatch(const DeregisterMatchData& data)
{
    cancel();
    start(kProcessDeregisterMatch, std::make_unique<DeregisterMatchProcess_Win32>(m_lobby, m_system, data));
}

void ProcessMgr_Win32::startSearchMatch(const SearchMatchData& data)
{
    cancel();
    start(kProcessSearchMatch, std::make_unique<SearchMatchProcess_Win32>(m_lobby, m_system, data));
}

void ProcessMgr_Win32::startUpdateMatchData(const UpdateMatchData& data)
{
    cancel();
    start(kProcessUpdateMatchData, std::make_unique<UpdateMatchDataProcess_Win32>(m_lobby, m_system, data));
}

void ProcessMgr_Win32::startUpdateMatchParticipant(const ParticipantData& data)
{
    cancel();
    start(kProcessUpdateMatchParticipant,
          std::make_unique<UpdateMatchParticipantProcess_Win32>(m_lobby, m_system, data));
}

void ProcessMgr_Win32::cancel()
{
    // With nothing running the client hears nothing, so a first start sends no end notification.
    if (!m_current) {
        return;
    }
    m_current->cancel();
    end(true);
}

void ProcessMgr_Win32::end(bool cancelled)
{
    // The kind is saved and the process destroyed before the client is told, so during
    // onProcessEnded() current() is null and currentKind() is kProcessNone.
    const int kind = m_currentKind;
    m_current.reset();
    m_currentKind = kProcessNone;
    if (m_client != nullptr) {
        m_client->onProcessEnded(kind, cancelled);
    }
}

void ProcessMgr_Win32::step()
{
    // Without a client the process is not stepped at all, because step() needs one to deliver to.
    if (m_current && m_client != nullptr && !m_current->step(*m_client)) {
        end(false);
    }
}

void ProcessMgr_Win32::onConnectionNotice(int notice)
{
    if (m_current && m_client != nullptr) {
        m_current->onConnectionNotice(*m_client, notice);
    }
}

} // namespace Integration
