/*
 * Carries two convoys by id; execute gives each the other's captain, so one without a captain
 * leaves the other with none.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// Two convoys exchange their captains.
class DbActionConvoySwapCaptains : public FieldAction<DbActionConvoySwapCaptains> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoySwapCaptains;

    DbActionConvoySwapCaptains() = default;
    DbActionConvoySwapCaptains(Database::Convoy* first, Database::Convoy* second);

    // One list describes the stream for writing and reading, so a change of order here changes
    // both.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_first);
        v.id(self.m_second);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* first() const { return m_first.get(); }
    Database::Convoy* second() const { return m_second.get(); }

private:
    // Null after default construction; execute does nothing unless both are set.
    Core::RefPtr<Database::Convoy> m_first;
    Core::RefPtr<Database::Convoy> m_second;
};

} // namespace Shared
