#include "shared/DbAction/AutoTrade/DbActionAutoTradeName.h"

#include "database/AutoTradeLogic.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

namespace {

constexpr std::uint32_t kUnitBytes = 2;

} // namespace

DbActionAutoTradeName::DbActionAutoTradeName() : Sv2ClAction(kType) {}

DbActionAutoTradeName::DbActionAutoTradeName(Database::AutoTradeLogic* route, std::u16string_view name)
    : Sv2ClAction(kType), m_route(route), m_name(name.substr(0, name.find(u'\0')))
{
}

DbActionAutoTradeName::~DbActionAutoTradeName() = default;

void DbActionAutoTradeName::execute(ActionContext&)
{
    if (m_route) {
        m_route->setName(m_name);
    }
}

void DbActionAutoTradeName::write(Translation&, ActionWriter& out) const
{
    out.id(m_route.get());
    out.u32(static_cast<std::uint32_t>(m_name.size() + 1));
    for (char16_t unit : m_name) {
        out.u16(static_cast<std::uint16_t>(unit));
    }
    out.u16(0);
}

void DbActionAutoTradeName::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_route);
    const std::uint32_t count = in.archive().readCount(kUnitBytes);
    std::u16string units;
    units.reserve(in.archive().capacityFor(count, kUnitBytes));
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        units.push_back(static_cast<char16_t>(in.u16()));
    }
    m_name = units.substr(0, units.find(u'\0'));
}

} // namespace Shared
