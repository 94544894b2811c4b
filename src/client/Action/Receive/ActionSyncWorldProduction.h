#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "core/RefPtr.h"
#include "database/Traders/Office.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Client {

class ClientData;

// The worker maxima of an office's five business slots. Taken while the stream is read: each
// slot that changes sets its change bit, and the client's screens hear of it. An office the
// client does not hold reads its values and drops them.
class ActionSyncWorldProduction : public Shared::Sv2ClAction {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SyncWorldProduction;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSyncWorldProduction(ClientData* client) : Shared::Sv2ClAction(kType), m_client(client) {}

    void read(Shared::Translation& translation, Shared::ActionReader& in) override;
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    void execute(Shared::ActionContext&) override {}

    ClientData* client() const { return m_client; }
    Database::Office* office() const { return m_office.get(); }

private:
    ClientData* m_client;
    Core::RefPtr<Database::Office> m_office;
};

} // namespace Client
