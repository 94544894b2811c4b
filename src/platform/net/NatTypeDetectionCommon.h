#pragma once

namespace net {

// What the type detection found out about the router in front of a system.
enum NATTypeDetectionResult {
    NAT_TYPE_NONE,
    NAT_TYPE_FULL_CONE,
    NAT_TYPE_ADDRESS_RESTRICTED,
    NAT_TYPE_PORT_RESTRICTED,
    NAT_TYPE_SYMMETRIC,
    NAT_TYPE_UNKNOWN,
    NAT_TYPE_DETECTION_IN_PROGRESS,
    NAT_TYPE_SUPPORTS_UPNP,
    NAT_TYPE_COUNT,
};

// Whether punch-through can join systems of the two types: a symmetric router needs the other
// side no stricter than address restricted, a port-restricted one no stricter than port
// restricted; unknown types and detections in progress join nothing.
bool CanConnect(NATTypeDetectionResult type1, NATTypeDetectionResult type2);
// "None", "Full cone", ...; a value outside the types gives a text that says so.
const char* NATTypeDetectionResultToString(NATTypeDetectionResult type);
// "Open", "Moderate", "Strict", ...
const char* NATTypeDetectionResultToStringFriendly(NATTypeDetectionResult type);

} // namespace net
