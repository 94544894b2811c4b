#pragma once
#include "database/Fleet/Trek.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Reply/ContentList.h"

namespace Shared {

// The pending content values of a trader's treks' cargo, each sent once. The client shows them.
class DbActionReplyTrekContent : public FieldAction<DbActionReplyTrekContent> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyTrekContent;

    DbActionReplyTrekContent() = default;
    // Room for as many entries as the trader has treks.
    explicit DbActionReplyTrekContent(Database::Trader* trader);

    void addTrek(Database::Trek* record);
    // Every trek of the trader, in list order.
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
