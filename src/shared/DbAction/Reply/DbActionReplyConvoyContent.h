#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/Reply/ContentList.h"

namespace Database {
class Convoy;
class Trader;
} // namespace Database

namespace Shared {

// The pending content values of a trader's convoys' cargo, each sent once. The client shows them.
// id Trader (0 none, then a count of 0); count u32; count times: id Convoy, value u32
class DbActionReplyConvoyContent : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyConvoyContent;

    DbActionReplyConvoyContent();
    // Room for as many entries as the trader has convoys.
    explicit DbActionReplyConvoyContent(Database::Trader* trader);
    ~DbActionReplyConvoyContent() override;

    void addConvoy(Database::Convoy* record);
    // Every convoy of the trader, in list order.
    void addAll();

    void execute(ActionContext&) override {}
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::Trader* trader() const { return m_trader.get(); }
    const ContentList& entries() const { return m_entries; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    ContentList m_entries;
};

} // namespace Shared
