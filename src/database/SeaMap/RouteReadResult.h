#pragma once
#include <cstdint>

namespace Database {

// What became of a route file or of one stop read from a stream. A route file that reads with
// anything but Ok (or a dropped stop's reason) is refused and leaves its route empty.
enum class RouteReadResult : std::uint8_t {
    Ok,
    NewerVersion,        // a route file version above the current one
    StopCountOutOfRange, // a stop count outside 0..254
    NameLengthOutOfRange, // a name length outside 1..1025 (units with the terminating 0)
    NameUnterminated,    // the name's last unit is not 0
    OrderNotPermutation, // a stop's order bytes do not hold each good exactly once
    ShortStream,         // the stream ends inside the form
    NoTownList,          // a stop read with no towns to match: dropped
    UnknownTown,         // a stop whose index byte no town has: dropped
};

// True for the results that drop a stop but leave the rest of its route file readable.
bool dropsStopOnly(RouteReadResult result);

const char* describe(RouteReadResult result);

} // namespace Database
