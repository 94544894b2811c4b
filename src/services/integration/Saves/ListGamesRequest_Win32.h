#pragma once
#include "services/integration/Saves/Request.h"
#include "services/integration/Saves/Saves.h"

#include <cstdint>
#include <vector>

namespace Integration {

// Lists the save files directly in "/user/savegames" with the texts of their headers, all in
// one step. Files of 4 bytes or less are left out.
class ListGamesRequest_Win32 : public Request {
public:
    // The smallest file that is listed has one byte more.
    static constexpr std::uint64_t kMaxUnlistedSize = 4;

    explicit ListGamesRequest_Win32(std::uint32_t saveSignature);
    ~ListGamesRequest_Win32() override;

    bool doWork() override;
    std::int32_t getCount() const { return static_cast<std::int32_t>(m_items.size()); }
    // None outside 0 to getCount() - 1.
    const Saves::SaveGameInfo* getItem(std::int32_t index) const;

private:
    std::uint32_t m_saveSignature;
    std::vector<Saves::SaveGameInfo> m_items;
};

} // namespace Integration
