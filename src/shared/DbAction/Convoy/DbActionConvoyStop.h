#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A convoy stops where it is: its own cell becomes its target.
class DbActionConvoyStop : public FieldAction<DbActionConvoyStop> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyStop;

    DbActionConvoyStop() = default;
    explicit DbActionConvoyStop(Database::Convoy* convoy);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
};

} // namespace Shared
