/*
 * Carries a follower and the convoy it is to follow, and execute links the two. Without a second
 * convoy it ends the pursuit instead, clearing the follower's target town as well.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A convoy follows another one.
class DbActionFollowConvoy : public FieldAction<DbActionFollowConvoy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::FollowConvoy;

    DbActionFollowConvoy() = default;
    DbActionFollowConvoy(Database::Convoy* convoy, Database::Convoy* followed);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.ref(self.m_followed);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    // May be none, unlike m_convoy, without which execute does nothing.
    Core::RefPtr<Database::Convoy> m_followed;
};

} // namespace Shared
