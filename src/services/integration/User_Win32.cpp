/*
 * Creates the save-game service together with its user and lends it out as a plain pointer, which
 * is null once releaseSaves has run.
 */
#include "services/integration/User_Win32.h"

#include "core/Vfs/FsProviderWin32.h"
#include "services/integration/Saves/Saves_Win32.h"

namespace Integration {

User_Win32::User_Win32(Core::FsProviderWin32* userFolder, std::uint32_t saveSignature)
    : m_saves(Core::makeRef<Saves_Win32>(userFolder, this, saveSignature))
{
}

User_Win32::~User_Win32() = default;

Saves* User_Win32::getSaves() { return m_saves.get(); }

void User_Win32::releaseSaves() { m_saves.reset(); }

} // namespace Integration
