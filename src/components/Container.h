#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <unordered_map>

namespace Components {

class Object;

// Holds the scene objects of one view by id and drives their components once per frame: every
// update posts a timer message behind what was posted since the last one and dispatches the
// container's queue.
class Container : public Core::ReferencedObject {
public:
    static constexpr std::uint32_t kErrorCode = 0;

    Container();
    ~Container() override;

    // A new object for the id, held by the container. An id held already is a fatal report.
    virtual Object* create(std::uint32_t id);
    // Removes the object and drops the container's reference; false when the id is unknown.
    virtual bool destroyById(std::uint32_t id);
    // As destroyById for a given object; false when it is not held.
    virtual bool destroy(Object* object);
    // Drops every object.
    virtual void clear();
    virtual Object* find(std::uint32_t id) const;
    virtual void post(const Core::Message& message);
    // Posts the timer message (step 0 the first time) and dispatches the queue until it is empty.
    virtual void update(float time);

    Core::MessageQueue* queue() const { return m_queue.get(); }
    std::size_t size() const { return m_objects.size(); }

protected:
    std::unordered_map<std::uint32_t, Core::RefPtr<Object>>& objects() { return m_objects; }

private:
    Core::RefPtr<Core::MessageQueue> m_queue;
    std::unordered_map<std::uint32_t, Core::RefPtr<Object>> m_objects;
    float m_lastTime = -1.0f;
    bool m_hasLastTime = false;
};

} // namespace Components
