#pragma once

namespace net {

// The first byte of every packet the peer hands out. Values below ID_USER_PACKET_ENUM belong to
// the peer and its plug-ins; the notifications among them (connections, punch-through results)
// are made locally, the others travel between systems.
enum DefaultMessageIDTypes : unsigned char {
    ID_OUT_OF_BAND_INTERNAL = 13, // a datagram sent with SendOutOfBand, bytes behind the identifier
    ID_CONNECTION_REQUEST_ACCEPTED = 16,
    ID_CONNECTION_ATTEMPT_FAILED = 17,
    ID_ALREADY_CONNECTED = 18,
    ID_NEW_INCOMING_CONNECTION = 19,
    ID_NO_FREE_INCOMING_CONNECTIONS = 20,
    ID_DISCONNECTION_NOTIFICATION = 21,
    ID_CONNECTION_LOST = 22,
    ID_CONNECTION_BANNED = 23,
    ID_INVALID_PASSWORD = 24,
    ID_INCOMPATIBLE_PROTOCOL_VERSION = 25,
    ID_IP_RECENTLY_CONNECTED = 26,
    ID_TIMESTAMP = 27,
    ID_UNCONNECTED_PONG = 28, // then the 64-bit time of the ping, little-endian
    ID_ADVERTISE_SYSTEM = 29,
    ID_DOWNLOAD_PROGRESS = 30,
    ID_REMOTE_DISCONNECTION_NOTIFICATION = 31,
    ID_REMOTE_CONNECTION_LOST = 32,
    ID_REMOTE_NEW_INCOMING_CONNECTION = 33,
    ID_RAKVOICE_OPEN_CHANNEL_REQUEST = 47,
    ID_RAKVOICE_OPEN_CHANNEL_REPLY = 48,
    ID_RAKVOICE_CLOSE_CHANNEL = 49,
    ID_RAKVOICE_DATA = 50,
    ID_NAT_PUNCHTHROUGH_REQUEST = 60,
    ID_NAT_CONNECT_AT_TIME = 61,
    ID_NAT_GET_MOST_RECENT_PORT = 62,
    ID_NAT_CLIENT_READY = 63,
    ID_NAT_TARGET_NOT_CONNECTED = 64,
    ID_NAT_TARGET_UNRESPONSIVE = 65,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 66,
    ID_NAT_ALREADY_IN_PROGRESS = 67,
    ID_NAT_PUNCHTHROUGH_FAILED = 68,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 69,
    ID_NAT_TYPE_DETECTION_REQUEST = 92,
    ID_NAT_TYPE_DETECTION_RESULT = 93,
    ID_LOBBY2_SEND_MESSAGE = 100, // a lobby request or the service's answer (lobby/Lobby2Wire.h)
    ID_LOBBY2_KEY_EXCHANGE = 101, // the lobby connection's key exchange (lobby/LobbyChannel.h)
    ID_LOBBY2_SEALED = 102,       // a lobby message sealed with the connection's keys
    ID_USER_PACKET_ENUM = 127,
};

} // namespace net
