#pragma once
#include "services/integration/Matchmaking/ProcessRequests.h"

namespace Integration {

class ClientApp;

// Runs one lobby process at a time; every start cancels the running one first.
class ProcessMgr {
public:
    virtual ~ProcessMgr() = default;

    virtual void startLocalSignin() = 0;
    virtual void startSignin(const SigninData& data) = 0;
    virtual void startSignout() = 0;
    virtual void startUpdateUserName(const UserNameData& data) = 0;
    virtual void startStorageSelect() = 0;
    virtual void startSave() = 0;
    virtual void startRegisterMatch(const RegisterMatchData& data) = 0;
    virtual void startDeregisterMatch(const DeregisterMatchData& data) = 0;
    virtual void startSearchMatch(const SearchMatchData& data) = 0;
    virtual void startUpdateMatchData(const UpdateMatchData& data) = 0;
    virtual void startUpdateMatchParticipant(const ParticipantData& data) = 0;
    // Cancels the running process and ends it as cancelled.
    virtual void cancel() = 0;
    // The number of process kinds (kProcessNone).
    virtual int kindCount() const = 0;
};

} // namespace Integration
