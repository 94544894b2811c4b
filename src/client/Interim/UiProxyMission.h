#pragma once
// Stand-in for the mission proxy until the UI data layer exists: the flag that the game shows
// it, which the game proxy sets; each change is logged ("UiProxyMission::setGameShown(0)").

namespace Client {

class UiProxyMission {
public:
    bool gameShown() const { return m_gameShown; }
    void setGameShown(bool shown);

private:
    bool m_gameShown = false;
};

} // namespace Client
