#pragma once
#include "database/Fleet/Convoy.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Reply/ContentList.h"

namespace Shared {

// The pending content values of a trader's convoys' cargo, each sent once. The client shows them.
class DbActionReplyConvoyContent : public FieldAction<DbActionReplyConvoyContent> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyConvoyContent;

    DbActionReplyConvoyContent() = default;
    // Room for as many entries as the trader has convoys.
    explicit DbActionReplyConvoyContent(Database::Trader* trader);

    void addConvoy(Database::Convoy* record);
    // Every convoy of the trader, in list order.
    void addAll();

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_entries);
    }

    void execute(ActionContext&) override {}

    Database::Trader* trader() const { return m_entries.trader.get(); }
    const ContentList& entries() const { return m_entries; }

private:
    ContentList m_entries;
};

} // namespace Shared
