// Route files come from the user's folder and stops from peers. Reading one must never end the
// process or leak; a refused file leaves its route empty; whatever is taken writes and reads
// back to the same bytes; and whether a file is taken does not depend on the towns it finds.
#include "database/Trade/AutoTradeRoute.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "support/RouteTownsDouble.h"
#include "support/RuleValuesDouble.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

TestSupport::RouteTownsDouble* g_towns = nullptr;
TestSupport::RuleValuesDouble* g_rules = nullptr;

Database::RouteReadResult read(Database::AutoTradeRoute& route, const std::uint8_t* data, std::size_t size,
                               const Database::RouteTowns* towns)
{
    kit::MemoryStreamReader stream(data, size);
    return route.readFile(stream, towns);
}

std::vector<std::uint8_t> write(const Database::AutoTradeRoute& route)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    route.writeFile(stream, *g_towns);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_rules = new TestSupport::RuleValuesDouble();
    for (std::uint32_t good = 0; good < 20; ++good) {
        g_rules->prices[good] = good % 5 == 0 ? 0 : static_cast<std::int32_t>(good * 13); // some goods have none
    }
    g_towns = new TestSupport::RouteTownsDouble();
    for (std::uint8_t index = 0; index < 8; ++index) {
        g_towns->add(index, index % 2 == 0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        auto route = Core::makeRef<Database::AutoTradeRoute>();
        route->setName(u"before");
        route->addStop(g_towns->places[0].town.get());
        const Database::RouteReadResult result = read(*route, data, size, g_towns);

        auto passedOver = Core::makeRef<Database::AutoTradeRoute>();
        const Database::RouteReadResult passed = read(*passedOver, data, size, nullptr);
        if (passed != result || passedOver->stopCount() != 0) {
            __builtin_trap(); // refusing must not depend on the towns
        }

        if (result != Database::RouteReadResult::Ok) {
            if (route->stopCount() != 0 || !route->name().empty()) {
                __builtin_trap(); // a refused route is left empty
            }
        } else {
            const std::vector<std::uint8_t> once = write(*route);
            auto again = Core::makeRef<Database::AutoTradeRoute>();
            if (read(*again, once.data(), once.size(), g_towns) != Database::RouteReadResult::Ok) {
                __builtin_trap(); // what the game wrote, it must read
            }
            if (write(*again) != once || again->stopCount() != route->stopCount()) {
                __builtin_trap();
            }
        }
    }
    for (const auto& place : g_towns->places) {
        if (place.town->referenceCount() != 1) {
            __builtin_trap(); // a town reference outlived its route
        }
    }
    return 0;
}
