/*
 * Copies one automatic trade route's last-round sums into a page record, derives margins and stock
 * balance from them, and adds the days and profit that span the route's whole running time.
 */
#include "client/Ui/UiProxyConvoyPages.h"

#include "database/Trade/AutoTradeLogic.h"

namespace Client {

void fillRouteFigures(const Database::AutoTradeLogic& route, std::int64_t now, UiRouteRecord& record)
{
    using Value = Database::AutoTradeLogic::Value;
    const auto last = [&route](Value value) {
        return static_cast<std::int32_t>(route.value(value, Database::AutoTradeLogic::Round::Last));
    };
    // Durations count 256 steps to a day and a started day counts in full: 256 steps give 1, 257
    // give 2, 0 stays 0.
    record.lastRunDays = static_cast<std::int32_t>((route.lastRoundDuration() + 255u) >> 8);
    record.stops = static_cast<std::int32_t>(route.stopCount());
    record.bought = last(Value::A);
    record.sold = last(Value::B);
    record.fromStock = last(Value::C);
    record.intoStock = last(Value::D);
    record.repairs = last(Value::E);
    record.wages = last(Value::F);
    record.loaded = last(Value::G);
    record.unloaded = last(Value::H);
    record.margin = record.sold - record.bought;
    record.stockBalance = record.intoStock - record.fromStock;
    record.lastRunMargin =
        record.sold + record.intoStock - record.bought - record.wages - record.repairs - record.fromStock;
    record.averageLoad = static_cast<std::int32_t>(route.lastAverageLoad());
    record.maxLoad = static_cast<std::int32_t>(route.bestLoad(Database::AutoTradeLogic::Round::Last));
    // A negative start, or one not before now, leaves activeDays as the caller passed it.
    if (route.startTime() >= 0 && route.startTime() < now) {
        record.activeDays = static_cast<std::int32_t>((now - route.startTime()) >> 8);
    }
    // Up to one active day the whole profit stands, which also avoids dividing by zero.
    record.marginPerDay = record.activeDays > 1 ? route.profit() / record.activeDays : route.profit();
}

} // namespace Client
