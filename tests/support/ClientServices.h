#pragma once
// The calls made into the stand-ins of services that other parts of the program will provide,
// as their log records them: recorded and cleared from the reader's making to its end.
#include "client/Interim/CallLog.h"

#include <string>
#include <vector>

namespace TestSupport {

class ClientServices {
public:
    ClientServices()
    {
        clear();
        Client::Interim::enableCallLog(true);
    }
    ~ClientServices()
    {
        Client::Interim::enableCallLog(false);
        clear();
    }
    ClientServices(const ClientServices&) = delete;
    ClientServices& operator=(const ClientServices&) = delete;

    static void clear() { Client::Interim::callLog().clear(); }
    static const std::vector<std::string>& calls() { return Client::Interim::callLog(); }
    // The calls whose line starts with the prefix, in order.
    static std::vector<std::string> matching(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& line : calls()) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }
};

} // namespace TestSupport
