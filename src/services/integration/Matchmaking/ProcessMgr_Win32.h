#pragma once
#include "services/integration/Matchmaking/ProcessMgr.h"

#include <memory>

namespace Network {
class System;
} // namespace Network

namespace Integration {

class Lobby2Client;
class Process;

// The process manager over the lobby client and the lobby's network system.
class ProcessMgr_Win32 : public ProcessMgr {
public:
    ProcessMgr_Win32(ClientApp* client, Lobby2Client* lobby, Network::System* system);
    ~ProcessMgr_Win32() override;

    void startLocalSignin() override;
    void startSignin(const SigninData& data) override;
    void startSignout() override;
    void startUpdateUserName(const UserNameData& data) override;
    void startStorageSelect() override;
    void startSave() override;
    void startRegisterMatch(const RegisterMatchData& data) override;
    void startDeregisterMatch(const DeregisterMatchData& data) override;
    void startSearchMatch(const SearchMatchData& data) override;
    void startUpdateMatchData(const UpdateMatchData& data) override;
    void startUpdateMatchParticipant(const ParticipantData& data) override;
    void cancel() override;
    int kindCount() const override { return kProcessNone; }

    // One step of the running process; a process that has finished is ended (not cancelled).
    void step();
    // Tells the running process of the lobby connection (Process::kNotice…).
    void onConnectionNotice(int notice);

    int currentKind() const { return m_currentKind; }
    Process* current() const { return m_current.get(); }

private:
    void start(int kind, std::unique_ptr<Process> process);
    void end(bool cancelled);

    ClientApp* m_client;
    Lobby2Client* m_lobby;
    int m_currentKind = kProcessNone;
    std::unique_ptr<Process> m_current;
    Network::System* m_system;
};

} // namespace Integration
