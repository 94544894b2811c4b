#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class Convoy;
class Trek;
} // namespace Database

namespace Shared {

// The convoy AI's report about the trade route of a convoy, or else of a trek.
// ref Convoy (0 none); ref Trek (0 none); error code u8
class DbActionAutoTradeError : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeError;

    DbActionAutoTradeError();
    DbActionAutoTradeError(Database::Convoy* convoy, Database::Trek* trek, std::uint8_t code);
    ~DbActionAutoTradeError() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    std::uint8_t m_code = 0;
};

} // namespace Shared
