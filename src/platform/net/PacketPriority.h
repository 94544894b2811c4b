#pragma once

namespace net {

// How soon a send leaves: immediate sends are flushed at once, the others with the next pass.
enum PacketPriority : int { IMMEDIATE_PRIORITY = 0, HIGH_PRIORITY = 1, MEDIUM_PRIORITY = 2, LOW_PRIORITY = 3 };

// Unreliable sends go out unsequenced; every reliable kind is delivered reliably and in order.
enum PacketReliability : int {
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
    RELIABLE_SEQUENCED = 4,
};

} // namespace net
