#pragma once
// Stand-in for the expedition UI proxy until the UI data layer exists: it holds the expedition
// map once one is built (tests build it), none before.

#include "client/Interim/MediterraneanMap.h"

#include <memory>

namespace Client {

class ClientData;

class UiProxyExpedition {
public:
    MediterraneanMap* map() const { return m_map.get(); }
    // Stands for the map's rebuild when the expedition screen opens.
    void buildMap() { m_map = std::make_unique<MediterraneanMap>(); }

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // The map's renderer frees its render resources and goes.
    void releaseMap() { m_map.reset(); }

private:
    ClientData* m_client = nullptr;
    std::unique_ptr<MediterraneanMap> m_map;
};

} // namespace Client
