#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The end of a trek: dissolved, its trade route emptied; the ids of trek, cargo and trade route
// end on both sides with the action. The execute is the server's; the client's class has its own.
class DbActionTrekDestroy : public FieldAction<DbActionTrekDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekDestroy;

    DbActionTrekDestroy() = default;
    // The cargo goes with it only for a trek of kind other than 0.
    explicit DbActionTrekDestroy(Database::Trek* trek);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_trek, self.m_trekId);
        v.gone(self.m_cargo);
        v.gone(self.m_route);
    }

    void execute(ActionContext& context) override;

    Database::Trek* trek() const { return m_trek.get(); }
    // The train's id as the stream carried it (a read train's own id ends with its mapping).
    std::uint32_t carriedTrekId() const { return m_trekId; }

private:
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::GoodsContainer> m_cargo;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::uint32_t m_trekId = 0;
};

} // namespace Shared
