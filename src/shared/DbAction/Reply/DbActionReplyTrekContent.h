#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/Reply/ContentList.h"

namespace Database {
class Trek;
class Trader;
} // namespace Database

namespace Shared {

// The pending content values of a trader's treks' cargo, each sent once. The client shows them.
// id Trader (0 none, then a count of 0); count u32; count times: id Trek, value u32
class DbActionReplyTrekContent : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyTrekContent;

    DbActionReplyTrekContent();
    // Room for as many entries as the trader has treks.
    explicit DbActionReplyTrekContent(Database::Trader* trader);
    ~DbActionReplyTrekContent() override;

    void addTrek(Database::Trek* record);
    // Every trek of the trader, in list order.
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
