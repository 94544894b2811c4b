#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Net/ClientInfo.h"

#include <cstdint>

namespace Shared {

// A player's entry of the host's table of connected players, in its slot. The client's class
// acts on it; the database is not touched.
class DbActionNetClient : public FieldAction<DbActionNetClient> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::NetClient;

    DbActionNetClient() = default;
    DbActionNetClient(const ClientInfo& client, std::uint8_t slot, std::uint8_t slotCount);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_slotCount);
        v.archived(self.m_client);
    }

    void execute(ActionContext& context) override;

    const ClientInfo& client() const { return m_client; }
    std::uint8_t slot() const { return m_slot; }
    std::uint8_t slotCount() const { return m_slotCount; }

private:
    std::uint8_t m_slot = 0;
    std::uint8_t m_slotCount = 0; // slots in use
    ClientInfo m_client;
};

} // namespace Shared
