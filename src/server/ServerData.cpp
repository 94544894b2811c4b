/*
 * Builds the server's parts around the one rules object passed in.
 */
#include "server/ServerData.h"

namespace Server {

ServerData::ServerData(const Shared::DataMgr& rules)
    : m_rules(rules), m_context(nullptr, &m_translation, &rules, &m_random), m_simulation(rules)
{
}

} // namespace Server
