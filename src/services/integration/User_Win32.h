#pragma once
#include "core/RefPtr.h"
#include "services/integration/User.h"

#include <cstdint>

namespace Core {
class FsProviderWin32;
} // namespace Core

namespace Integration {

class Saves_Win32;

// The local user: holds the save-game service over the platform's user folder.
class User_Win32 : public User {
public:
    User_Win32(Core::FsProviderWin32* userFolder, std::uint32_t saveSignature);
    ~User_Win32() override;

    Saves* getSaves() override;
    void releaseSaves() override;

private:
    Core::RefPtr<Saves_Win32> m_saves;
};

} // namespace Integration
