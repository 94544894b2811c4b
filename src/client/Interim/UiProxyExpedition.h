#pragma once
// Stand-in for the expedition UI proxy until the UI data layer exists: it holds the expedition
// map once one is built (tests build it), none before.

#include "client/Interim/MediterraneanMap.h"

#include <memory>

namespace Client {

class UiProxyExpedition {
public:
    MediterraneanMap* map() const { return m_map.get(); }
    // Stands for the map's rebuild when the expedition screen opens.
    void buildMap() { m_map = std::make_unique<MediterraneanMap>(); }

private:
    std::unique_ptr<MediterraneanMap> m_map;
};

} // namespace Client
