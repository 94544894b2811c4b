#pragma once
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/Net/ServerInfo.h"

#include <cstdint>

namespace Shared {

// The host's answer to a client's query for its game: the summary of the hosted game.
class DbActionNetServerInfo : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::NetServerInfo;
    static constexpr std::uint32_t kMarker = 0xB105BABE; // read and ignored

    DbActionNetServerInfo();
    DbActionNetServerInfo(std::uint32_t requestNumber, const ServerWorldFigures* world, const Core::WideString& name,
                          std::uint8_t players, std::uint8_t hostAvatar, bool flag, std::uint8_t rank);
    // The summary of the host's own world (or none).
    DbActionNetServerInfo(std::uint32_t requestNumber, const Database::World* world, const Core::WideString& name,
                          std::uint8_t players, std::uint8_t hostAvatar, bool flag, std::uint8_t rank);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    std::uint32_t requestNumber() const { return m_requestNumber; }
    const ServerInfo& info() const { return m_info; }

private:
    std::uint32_t m_requestNumber = 0; // the client's query this answers
    ServerInfo m_info;
};

} // namespace Shared
