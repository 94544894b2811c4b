/*
 * Sends the decoration alone and reaches the map through the decoration's own town.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/DecoObject.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A decoration taken off its town map; the record stays.
class DbActionTownMapDecoRemove : public FieldAction<DbActionTownMapDecoRemove> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapDecoRemove;

    DbActionTownMapDecoRemove() = default;
    explicit DbActionTownMapDecoRemove(Database::DecoObject* decoration);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // No town is written, so the town that counts is the one the record names when execute
        // runs.
        v.ref(self.m_decoration);
    }

    void execute(ActionContext& context) override;

    Database::DecoObject* decoration() const { return m_decoration.get(); }

private:
    // Keeps the record alive for decoration() after the map has let go of it.
    Core::RefPtr<Database::DecoObject> m_decoration;
};

} // namespace Shared
