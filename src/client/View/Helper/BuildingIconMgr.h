#pragma once

namespace Client {

// The status icons above the town's key public buildings, the player's office and the player's
// own buildings, kept in step with the town. Main thread only.
class BuildingIconMgr {
public:
    BuildingIconMgr();
    ~BuildingIconMgr();
    BuildingIconMgr(const BuildingIconMgr&) = delete;
    BuildingIconMgr& operator=(const BuildingIconMgr&) = delete;

    // The UI's ownership view, every frame.
    void setOwnView(bool on);
    // Drops every reference and empties the lists.
    void reset();

    bool ownView() const { return m_ownView; }

private:
    bool m_ownView = false;
};

} // namespace Client
