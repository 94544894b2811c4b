#pragma once
#include "platform/net/PluginInterface2.h"

#include <cstdio>
#include <string>

namespace net {

// Writes one line per packet sent or received to a CSV file: the clock in milliseconds, "SND" or
// "RCV", the identifier, the length, the remote GUID and the remote address.
class PacketFileLogger : public PluginInterface2 {
public:
    ~PacketFileLogger() override;

    // Opens "<prefix><clock in ms>.csv" (in the working folder for a plain prefix); false when it
    // cannot be created. A log already open is closed first.
    bool StartLog(const char* filenamePrefix);
    const std::string& GetFileName() const { return m_fileName; }

    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnSend(const unsigned char* data, unsigned int length, RakNetGUID target) override;

private:
    void writeLine(const char* direction, const unsigned char* data, unsigned int length, RakNetGUID guid,
                   const SystemAddress& address);

    std::FILE* m_file = nullptr;
    std::string m_fileName;
};

} // namespace net
