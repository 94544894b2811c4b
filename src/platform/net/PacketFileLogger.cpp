/*
 * Logs traffic by observing the plug-in hooks: received and sent packets both end in writeLine,
 * which appends to the file that StartLog opened. Until StartLog succeeds the hooks write nothing,
 * and packets pass on unchanged either way.
 */
#include "platform/net/PacketFileLogger.h"

#include "platform/net/GetTime.h"
#include "platform/net/RakPeerInterface.h"

#include <cinttypes>

namespace net {

PacketFileLogger::~PacketFileLogger()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool PacketFileLogger::StartLog(const char* filenamePrefix)
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // A null prefix counts as empty; "net_" at clock 5000 gives "net_5000.csv". The name is kept
    // even if opening then fails.
    m_fileName = std::string(filenamePrefix != nullptr ? filenamePrefix : "") + std::to_string(GetTimeMS()) + ".csv";
    m_file = std::fopen(m_fileName.c_str(), "w");
    if (m_file == nullptr) {
        return false;
    }
    std::fputs("Clock,Direction,Identifier,Length,GUID,Address\n", m_file);
    std::fflush(m_file);
    return true;
}

PluginReceiveResult PacketFileLogger::OnReceive(Packet* packet)
{
    writeLine("RCV", packet->data, packet->length, packet->guid, packet->systemAddress);
    return RR_CONTINUE_PROCESSING;
}

void PacketFileLogger::OnSend(const unsigned char* data, unsigned int length, RakNetGUID target)
{
    // A broadcast comes here once with an unassigned GUID, so it makes one line, not one per
    // receiver.
    const SystemAddress address =
        rakPeerInterface != nullptr ? rakPeerInterface->GetSystemAddressFromGuid(target) : UNASSIGNED_SYSTEM_ADDRESS;
    writeLine("SND", data, length, target, address);
}

void PacketFileLogger::writeLine(const char* direction, const unsigned char* data, unsigned int length,
                                 RakNetGUID guid, const SystemAddress& address)
{
    if (m_file == nullptr) {
        return;
    }
    // An empty message is logged with identifier 0, because its first byte must not be read.
    std::fprintf(m_file, "%u,%s,%u,%u,%" PRIu64 ",%s\n", GetTimeMS(), direction, length > 0 ? data[0] : 0u, length,
                 guid.g, address.ToString(true).c_str());
    std::fflush(m_file);
}

} // namespace net
