#pragma once
// The statistics proxy: the statistics screens' rows of the world's history. Only its place in
// the proxy set is built yet.

namespace Client {

class ClientData;

class UiProxyStatistics {
public:
    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }

private:
    ClientData* m_client = nullptr;
};

} // namespace Client
