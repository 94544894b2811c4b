#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Net/ServerInfo.h"

#include <cstdint>

namespace Shared {

// The host's answer to a client's query for its game: the summary of the hosted game.
class DbActionNetServerInfo : public FieldAction<DbActionNetServerInfo> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::NetServerInfo;
    static constexpr std::uint32_t kMarker = 0xB105BABE; // read and ignored

    DbActionNetServerInfo() = default;
    DbActionNetServerInfo(std::uint32_t requestNumber, const ServerWorldFigures* world, const Core::WideString& name,
                          std::uint8_t players, std::uint8_t hostAvatar, bool flag, std::uint8_t rank);
    // The summary of the host's own world (or none).
    DbActionNetServerInfo(std::uint32_t requestNumber, const Database::World* world, const Core::WideString& name,
                          std::uint8_t players, std::uint8_t hostAvatar, bool flag, std::uint8_t rank);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        std::uint32_t marker = kMarker;
        v.field(marker, self.m_requestNumber);
        v.zeroByte();
        v.field(self.m_info);
    }

    void execute(ActionContext& context) override;

    std::uint32_t requestNumber() const { return m_requestNumber; }
    const ServerInfo& info() const { return m_info; }

private:
    std::uint32_t m_requestNumber = 0; // the client's query this answers
    ServerInfo m_info;
};

} // namespace Shared
