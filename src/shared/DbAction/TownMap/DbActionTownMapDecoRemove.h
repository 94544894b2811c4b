#pragma once
#include "core/RefPtr.h"
#include "database/DecoObject.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A decoration taken off its town map; the record stays.
// ref DecoObject
class DbActionTownMapDecoRemove : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapDecoRemove;

    DbActionTownMapDecoRemove();
    explicit DbActionTownMapDecoRemove(Database::DecoObject* decoration);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::DecoObject> m_decoration;
};

} // namespace Shared
