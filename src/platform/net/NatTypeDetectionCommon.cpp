/*
 * Answers whether punch-through can join two router types, and puts a type into words, either
 * technical or simplified. The functions keep no state. They depend on the numeric order of the
 * enum, so a new type needs its own row and column in the table and a case in both switches.
 */
#include "platform/net/NatTypeDetectionCommon.h"

namespace net {

bool CanConnect(NATTypeDetectionResult type1, NATTypeDetectionResult type2)
{
    // Both values index the table, so they are checked first; NAT_TYPE_COUNT itself is one past
    // the last row and is refused too.
    if (type1 < NAT_TYPE_NONE || type1 >= NAT_TYPE_COUNT || type2 < NAT_TYPE_NONE || type2 >= NAT_TYPE_COUNT) {
        return false;
    }
    // Rows and columns: none, full cone, address restricted, port restricted, symmetric, unknown,
    // in progress, UPnP.
    static constexpr bool kGraph[NAT_TYPE_COUNT][NAT_TYPE_COUNT] = {
        {true, true, true, true, true, false, false, true},
        {true, true, true, true, true, false, false, true},
        {true, true, true, true, true, false, false, true},
        {true, true, true, true, false, false, false, true},
        {true, true, true, false, false, false, false, true},
        {false, false, false, false, false, false, false, false},
        {false, false, false, false, false, false, false, false},
        {true, true, true, true, true, false, false, true},
    };
    // The table is symmetric, so the order of the arguments makes no difference: port restricted
    // with symmetric is [3][4] or [4][3], both false, while address restricted with symmetric is
    // [2][4], true.
    return kGraph[type1][type2];
}

const char* NATTypeDetectionResultToString(NATTypeDetectionResult type)
{
    switch (type) {
    case NAT_TYPE_NONE:
        return "None";
    case NAT_TYPE_FULL_CONE:
        return "Full cone";
    case NAT_TYPE_ADDRESS_RESTRICTED:
        return "Address restricted";
    case NAT_TYPE_PORT_RESTRICTED:
        return "Port restricted";
    case NAT_TYPE_SYMMETRIC:
        return "Symmetric";
    case NAT_TYPE_UNKNOWN:
        return "Unknown";
    case NAT_TYPE_DETECTION_IN_PROGRESS:
        return "In Progress";
    case NAT_TYPE_SUPPORTS_UPNP:
        return "Supports UPNP";
    // With this case and no default label, a compiler that checks enum switches can report a type
    // left without a text.
    case NAT_TYPE_COUNT:
        break;
    }
    return "Error, unknown enum in NATTypeDetectionResult";
}

const char* NATTypeDetectionResultToStringFriendly(NATTypeDetectionResult type)
{
    switch (type) {
    case NAT_TYPE_NONE:
    case NAT_TYPE_FULL_CONE:
        return "Open";
    case NAT_TYPE_ADDRESS_RESTRICTED:
    case NAT_TYPE_PORT_RESTRICTED:
        return "Moderate";
    case NAT_TYPE_SYMMETRIC:
        return "Strict";
    case NAT_TYPE_UNKNOWN:
        return "Unknown";
    case NAT_TYPE_DETECTION_IN_PROGRESS:
        return "In Progress";
    case NAT_TYPE_SUPPORTS_UPNP:
        return "Supports UPNP";
    case NAT_TYPE_COUNT:
        break;
    }
    return "Error, unknown enum in NATTypeDetectionResult";
}

} // namespace net
