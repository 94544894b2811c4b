#pragma once
// Stand-in for the sound's atmosphere state machine until the sound subsystem exists: it keeps
// only the building records in view this frame, which the object registries append while the
// sound is on and the town view empties at each update and when it leaves.

#include <vector>

namespace Database {
class Building;
} // namespace Database

namespace Client {

class Atmo {
public:
    void addBuildingInView(const Database::Building* building) { m_buildingsInView.push_back(building); }
    void clearBuildingsInView() { m_buildingsInView.clear(); }
    const std::vector<const Database::Building*>& buildingsInView() const { return m_buildingsInView; }

private:
    std::vector<const Database::Building*> m_buildingsInView;
};

} // namespace Client
