#pragma once
// What a sound state machine watches of the game each frame: the game-state records the client
// lists into its input (not counted; the list is emptied by the observer's update), the context
// kind it belongs to and whether it still tracks anything.
#include "core/ReferencedObject.h"

#include <cstdint>
#include <vector>

namespace Database {
class Building;
} // namespace Database

namespace Client {

class SoundObserver : public Core::ReferencedObjectUnchecked {
public:
    explicit SoundObserver(std::int32_t kind) : m_kind(kind) {}

    virtual void update() = 0;

    void addInput(const Database::Building* record) { m_input.push_back(record); }
    void clearInput() { m_input.clear(); }
    const std::vector<const Database::Building*>& input() const { return m_input; }
    std::int32_t kind() const { return m_kind; }
    bool isActive() const { return m_active; }

protected:
    std::vector<const Database::Building*> m_input;
    std::int32_t m_kind;
    bool m_active = false;
};

} // namespace Client
