/*
 * Carries just the expedition's id. The new stage is not sent, since execute decides it from the
 * stage it finds.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventWorldExpedition.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A returned expedition's report has been given.
class DbActionEventExpeditionInfo : public FieldAction<DbActionEventExpeditionInfo> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionInfo;

    DbActionEventExpeditionInfo() = default;
    explicit DbActionEventExpeditionInfo(Database::EventWorldExpedition* expedition);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_expedition);
    }

    void execute(ActionContext& context) override;

private:
    // Null after default construction, and execute then does nothing.
    Core::RefPtr<Database::EventWorldExpedition> m_expedition;
};

} // namespace Shared
