/*
 * Edits a trade route's stops and name and converts the route to and from its route-file form.
 * writeFile puts out a header, the name and then each stop through saveStop; readFile and readStop
 * take the same fields in the same order, so both sides have to change together. Reading also
 * accepts older versions with other price and amount types. Both readers collect into local
 * objects and hand over the result only after their checks.
 */
#include "database/Trade/AutoTradeRoute.h"

#include "database/RuleValues.h"
#include "database/SeaMap/RouteTowns.h"
#include "platform/kit/StreamReader.h"
#include "platform/kit/StreamWriter.h"
#include "services/serialization/Archives/Binary/LittleEndian.h"

#include <algorithm>

namespace Database {

namespace {

// Little-endian values of the route-file form.
class FileOutput {
public:
    explicit FileOutput(kit::StreamWriter& stream) : m_stream(stream) {}

    template <Serialization::ArchiveScalar T>
    void put(T value)
    {
        unsigned char bytes[sizeof(T)];
        Serialization::encodeLittleEndian(value, bytes);
        m_stream.write(bytes, sizeof(T));
    }

private:
    kit::StreamWriter& m_stream;
};

// Reads values until the stream ends; from then on every value is 0 and ended() tells.
class FileInput {
public:
    explicit FileInput(kit::StreamReader& stream) : m_stream(stream) {}

    template <Serialization::ArchiveScalar T>
    T take()
    {
        unsigned char bytes[sizeof(T)] = {};
        // A partly read value counts as ended and yields 0, never half its bytes. Since the state
        // sticks, callers can take several values in a row and check ended() once.
        if (m_ended || m_stream.read(bytes, sizeof(T)) != sizeof(T)) {
            m_ended = true;
            return T{};
        }
        return Serialization::decodeLittleEndian<T>(bytes);
    }

    bool ended() const { return m_ended; }

private:
    kit::StreamReader& m_stream;
    bool m_ended = false;
};

} // namespace

// Even an empty name holds its terminator, the same form that clearStops and setName leave.
AutoTradeRoute::AutoTradeRoute() : m_name{u'\0'} {}

AutoTradeRoute::~AutoTradeRoute() = default;

void AutoTradeRoute::clearStops()
{
    while (!m_stops.empty()) {
        m_stops.pop_back();
    }
    m_name.assign(1, u'\0');
}

AutoTradeStop* AutoTradeRoute::addStop(Town* town)
{
    if (town == nullptr || m_stops.size() >= kMaxStops) {
        return nullptr;
    }
    // The route owns the stop; the returned pointer is only a view of it and does not keep it
    // alive after removal.
    m_stops.push_back(std::make_shared<AutoTradeStop>(town));
    return m_stops.back().get();
}

void AutoTradeRoute::removeStop(std::size_t index)
{
    if (index < m_stops.size()) {
        m_stops.erase(m_stops.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void AutoTradeRoute::moveStop(std::size_t from, std::size_t to)
{
    if (from >= m_stops.size() || to >= m_stops.size() || from == to) {
        return;
    }
    const auto at = m_stops.begin();
    const auto f = static_cast<std::ptrdiff_t>(from);
    const auto t = static_cast<std::ptrdiff_t>(to);
    // Only the range between the two places is rotated. With stops A B C D, moving 0 to 2 gives B
    // C A D, and moving 2 to 0 gives C A B D.
    if (from < to) {
        std::rotate(at + f, at + f + 1, at + t + 1);
    } else {
        std::rotate(at + t, at + f, at + f + 1);
    }
}

void AutoTradeRoute::setName(std::u16string_view text)
{
    // Without a 0 in the text, find returns npos, the largest value, so the minimum falls back to
    // kMaxNameLength.
    text = text.substr(0, std::min(text.find(u'\0'), kMaxNameLength));
    m_name.assign(text.begin(), text.end());
    m_name.push_back(u'\0');
}

std::u16string_view AutoTradeRoute::name() const
{
    const std::u16string_view units(m_name.data(), m_name.size());
    return units.substr(0, units.find(u'\0'));
}

void AutoTradeRoute::writeFile(kit::StreamWriter& stream, const RouteTowns& towns) const
{
    const std::u16string_view text = name();
    FileOutput out(stream);
    out.put(kFileVersion);
    out.put(static_cast<std::int32_t>(m_stops.size()));
    // The length counts the terminator: a name of three units is written as 4, followed by the
    // units and the 0. readFile refuses a length below 1.
    out.put(static_cast<std::int32_t>(text.size() + 1));
    out.put(m_options);
    for (const char16_t unit : text) {
        out.put(static_cast<std::uint16_t>(unit));
    }
    out.put(std::uint16_t{0});
    for (const auto& stop : m_stops) {
        saveStop(stream, *stop, towns);
    }
}

RouteReadResult AutoTradeRoute::readFile(kit::StreamReader& stream, const RouteTowns* towns)
{
    // Clearing first makes every refusal below leave an empty route. The options are not cleared
    // and keep their old value until a read succeeds.
    clearStops();
    FileInput in(stream);
    const auto version = in.take<std::uint32_t>();
    if (in.ended()) {
        return RouteReadResult::ShortStream;
    }
    // Checked before anything else is taken, because the fields that follow are only known up to
    // this version.
    if (version > kFileVersion) {
        return RouteReadResult::NewerVersion;
    }
    const auto stopCount = in.take<std::int32_t>();
    const auto nameLength = in.take<std::int32_t>();
    const auto options = in.take<std::uint32_t>();
    if (in.ended()) {
        return RouteReadResult::ShortStream;
    }
    if (stopCount < 0 || static_cast<std::size_t>(stopCount) > kMaxStops) {
        return RouteReadResult::StopCountOutOfRange;
    }
    // The range is 1 to 1025, terminator included, and is checked before the length sizes the
    // vector.
    if (nameLength < 1 || static_cast<std::size_t>(nameLength) > kMaxNameLength + 1) {
        return RouteReadResult::NameLengthOutOfRange;
    }
    std::vector<char16_t> name(static_cast<std::size_t>(nameLength));
    for (char16_t& unit : name) {
        unit = static_cast<char16_t>(in.take<std::uint16_t>());
    }
    if (in.ended()) {
        return RouteReadResult::ShortStream;
    }
    if (name.back() != u'\0') {
        return RouteReadResult::NameUnterminated;
    }
    std::vector<std::shared_ptr<AutoTradeStop>> stops;
    for (std::int32_t i = 0; i < stopCount; ++i) {
        auto stop = std::make_shared<AutoTradeStop>();
        const RouteReadResult result = readStop(stream, *stop, version, towns);
        if (result == RouteReadResult::Ok) {
            // NoTownList and UnknownTown are returned after the whole stop has been taken from the
            // stream, so the loop can drop that stop and go on with the next. The route may
            // therefore end up with fewer stops than stopCount.
            stops.push_back(std::move(stop));
        } else if (!dropsStopOnly(result)) {
            return result;
        }
    }
    m_stops = std::move(stops);
    m_name = std::move(name);
    m_options = options;
    return RouteReadResult::Ok;
}

void AutoTradeRoute::saveStop(kit::StreamWriter& stream, const AutoTradeStop& stop, const RouteTowns& towns)
{
    // Three leading bytes and 18 for each good make up the form; with 20 goods that is 363, the
    // value of kStopFormSize, which must follow any change here.
    FileOutput out(stream);
    out.put(stop.m_town ? towns.indexOf(*stop.m_town) : RouteTowns::kNoTownIndex);
    out.put(static_cast<std::uint8_t>(stop.m_flagA ? 1 : 0));
    out.put(static_cast<std::uint8_t>(stop.m_flagB ? 1 : 0));
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const OrderEntry& entry = stop.m_entries[good];
        out.put(static_cast<std::uint8_t>(stop.m_order[good]));
        out.put(static_cast<std::uint8_t>(stop.m_activity[good]));
        out.put(entry.price0);
        out.put(entry.price1);
        out.put(entry.amount0);
        out.put(entry.amount1);
    }
}

RouteReadResult AutoTradeRoute::readStop(kit::StreamReader& stream, AutoTradeStop& stop, std::uint32_t version,
                                         const RouteTowns* towns)
{
    FileInput in(stream);
    const auto townIndex = in.take<std::uint8_t>();
    // Values go into a scratch stop first, so a short or malformed one leaves the caller's stop
    // untouched.
    AutoTradeStop read;
    read.m_flagA = in.take<std::uint8_t>() != 0;
    read.m_flagB = in.take<std::uint8_t>() != 0;
    for (std::uint32_t good = 0; good < Database::kGoodCount && !in.ended(); ++good) {
        OrderEntry& entry = read.m_entries[good];
        read.m_order[good] = in.take<std::uint8_t>();
        read.m_activity[good] = in.take<std::uint8_t>();
        // Old integer prices are turned into factors of the good's standard price, each with its
        // own neutral value. They are as wide as the floats, so only the interpretation differs.
        if (version < kFloatPricesSince) {
            const std::int32_t standard = RuleValues::current().standardPrice(good);
            const auto price0 = static_cast<float>(in.take<std::int32_t>());
            const auto price1 = static_cast<float>(in.take<std::int32_t>());
            entry.price0 = OrderEntry::priceFactor(price0, standard, OrderEntry::kNeutralPrice0);
            entry.price1 = OrderEntry::priceFactor(price1, standard, OrderEntry::kNeutralPrice1);
        } else {
            entry.price0 = in.take<float>();
            entry.price1 = in.take<float>();
        }
        // Tested apart from the prices because the two changed in different versions: a version 2
        // file has float prices but still 16-bit amounts.
        if (version < kWideAmountsSince) {
            entry.amount0 = in.take<std::int16_t>();
            entry.amount1 = in.take<std::int16_t>();
        } else {
            entry.amount0 = in.take<std::int32_t>();
            entry.amount1 = in.take<std::int32_t>();
        }
    }
    if (in.ended()) {
        return RouteReadResult::ShortStream;
    }
    if (!read.hasValidOrder()) {
        return RouteReadResult::OrderNotPermutation;
    }
    // The town is left out on purpose of this copy: without a town list the function returns next,
    // and the stop keeps the town it had.
    stop.m_flagA = read.m_flagA;
    stop.m_flagB = read.m_flagB;
    stop.m_order = read.m_order;
    stop.m_activity = read.m_activity;
    stop.m_entries = read.m_entries;
    if (towns == nullptr) {
        return RouteReadResult::NoTownList;
    }
    stop.m_town = towns->townWithIndex(townIndex);
    if (!stop.m_town) {
        return RouteReadResult::UnknownTown;
    }
    // Has to come after the orders were copied and the town was found, since it works on the
    // finished stop.
    if (!towns->hasOfficeIn(*stop.m_town)) {
        stop.dropOfficeOrders();
    }
    return RouteReadResult::Ok;
}

} // namespace Database
