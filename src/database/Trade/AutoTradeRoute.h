#pragma once
#include "database/Record.h"
#include "database/SeaMap/RouteReadResult.h"
#include "database/Trade/AutoTradeStop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kit {
class StreamReader;
class StreamWriter;
} // namespace kit

namespace Database {

class RouteTowns;

// An automatic trade route as the player edits it: a named list of stops with options. The same
// record is kept in the player's route files (writeFile, readFile).
class AutoTradeRoute : public Record<AutoTradeRoute> {
public:
    static constexpr const char* kTypeName = "AutoTradeRoute";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::size_t kMaxStops = 254;
    static constexpr std::size_t kMaxNameLength = 1024; // units before the terminating 0
    static constexpr std::uint32_t kFileVersion = 4;
    // Prices were integers before file version 2, amounts 16 bits wide before version 3.
    static constexpr std::uint32_t kFloatPricesSince = 2;
    static constexpr std::uint32_t kWideAmountsSince = 3;
    // The stream form of one stop in the current version.
    static constexpr std::size_t kStopFormSize = 363;

    AutoTradeRoute();
    ~AutoTradeRoute() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_stops);
        v.require(self, [](const auto& route) { return route.hasEveryStop(); });
        v.field(self.m_name, self.m_options);
    }

    // Frees every stop and empties the name.
    void clearStops();
    // Appends a new stop for the town; null without a town or when the route is full.
    AutoTradeStop* addStop(Town* town);
    void removeStop(std::size_t index);
    // Moves a stop to another place; the stops in between shift by one.
    void moveStop(std::size_t from, std::size_t to);

    std::size_t stopCount() const { return m_stops.size(); }
    AutoTradeStop* stop(std::size_t index) const { return index < m_stops.size() ? m_stops[index].get() : nullptr; }

    // The text up to its first 0, at most kMaxNameLength units of it.
    void setName(std::u16string_view text);
    // The name without its terminating 0.
    std::u16string_view name() const;
    std::uint32_t options() const { return m_options; }
    void setOptions(std::uint32_t options) { m_options = options; }

    // The route-file form, its stops naming their towns by index byte.
    void writeFile(kit::StreamWriter& stream, const RouteTowns& towns) const;
    // Replaces the route by the one a route file holds. Without towns every stop is read and
    // dropped (so that a caller can pass over a route); a stop whose town is not among them is
    // dropped. A file refused for any other reason leaves the route without stops or name.
    RouteReadResult readFile(kit::StreamReader& stream, const RouteTowns* towns);

    static void saveStop(kit::StreamWriter& stream, const AutoTradeStop& stop, const RouteTowns& towns);
    // Reads a stop of the given route-file version into the stop. A short or malformed stop
    // leaves it as it was; one that reads without towns or with an unknown town keeps what it
    // read (and without towns its own town).
    static RouteReadResult readStop(kit::StreamReader& stream, AutoTradeStop& stop, std::uint32_t version,
                                    const RouteTowns* towns);

private:
    bool hasEveryStop() const
    {
        return std::none_of(m_stops.begin(), m_stops.end(), [](const auto& stop) { return !stop; });
    }

    std::vector<std::shared_ptr<AutoTradeStop>> m_stops;
    std::vector<char16_t> m_name; // the units and one terminating 0
    std::uint32_t m_options = 0;
};

} // namespace Database
