/*
 * Classifies and words the outcomes of reading a route: one function tells the failures that cost
 * a single stop from the rest, the other gives each outcome a fixed text.
 */
#include "database/SeaMap/RouteReadResult.h"

namespace Database {

// False covers Ok as well as the results that refuse the file, so a caller has to test for Ok
// separately.
bool dropsStopOnly(RouteReadResult result)
{
    return result == RouteReadResult::NoTownList || result == RouteReadResult::UnknownTown;
}

const char* describe(RouteReadResult result)
{
    switch (result) {
    case RouteReadResult::Ok:
        return "read";
    case RouteReadResult::NewerVersion:
        return "route file of a newer version";
    case RouteReadResult::StopCountOutOfRange:
        return "stop count outside 0 to 254";
    case RouteReadResult::NameLengthOutOfRange:
        return "route name length outside 1 to 1025";
    case RouteReadResult::NameUnterminated:
        return "route name without its terminating 0";
    case RouteReadResult::OrderNotPermutation:
        return "stop order does not hold each good once";
    case RouteReadResult::ShortStream:
        return "route data ends early";
    case RouteReadResult::NoTownList:
        return "no towns to place the stop";
    case RouteReadResult::UnknownTown:
        return "no town with the stop's index";
    }
    // Reached only by a value outside the enumerators, such as one cast from a raw byte.
    return "unknown result";
}

} // namespace Database
