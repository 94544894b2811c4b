#pragma once
#include "components/Component.h"
#include "core/RefPtr.h"
#include "platform/animation/Transform.h"

#include <cstdint>
#include <vector>

namespace Components {

class Container;
class Object;
class RenderableInterface;

// Keeps other scene objects glued to named nodes of the owner's mesh, stored under
// "AttachmentsInterface". The attached objects live in the container given at construction.
class AttachmentsInterface : public Component {
public:
    static constexpr const char* kInterfaceName = "AttachmentsInterface";

    ~AttachmentsInterface() override;

    // Finds the owner's renderable; false when it has none.
    virtual bool bindRenderable() = 0;
    virtual void attachObject(Object* object, const char* nodeName, std::uint32_t key, std::uint32_t flags,
                              const anim::Transform& offset) = 0;
    // A new object in the container, attached as attachObject does.
    virtual Object* createAttached(const char* nodeName, std::uint32_t key, std::uint32_t flags,
                                   const anim::Transform& offset) = 0;
    // Removes every object attached under the key from the container.
    virtual void detachByKey(std::uint32_t key) = 0;
    // Removes the object's first entry and the object from the container.
    virtual void detachObject(Object* object) = 0;
    virtual std::uint32_t attachmentCount() const = 0;
    // The offset of the first matching entry; false (out untouched) when none matches.
    virtual bool offsetByKey(std::uint32_t key, anim::Transform& out) const = 0;
    virtual bool offsetByObject(const Object* object, anim::Transform& out) const = 0;
    // Sets the offset of every matching entry; the objects move at the next transforms message.
    virtual void setOffsetByKey(std::uint32_t key, const anim::Transform& offset) = 0;
    virtual void setOffsetByObject(const Object* object, const anim::Transform& offset) = 0;

    Container* container() const { return m_container.get(); }

protected:
    AttachmentsInterface(Container* container, const char* className);

private:
    Core::RefPtr<Container> m_container;
};

// Places every attached object at owner × node × offset whenever the owner's render transforms
// change (in our row-vector form: offset × node × owner).
class BaseAttachment : public AttachmentsInterface {
public:
    static constexpr const char* kClassName = "BaseAttachment";
    // Flag bit 0: the object follows the node's position but not the owner's rotation.
    static constexpr std::uint32_t kIgnoreOwnerRotation = 0x1;

    struct Entry {
        std::int32_t node = 0;
        std::uint32_t key = 0;
        Core::RefPtr<Object> object;
        std::uint32_t flags = 0;
        anim::Transform offset;
    };

    explicit BaseAttachment(Container* container);
    ~BaseAttachment() override;

    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
    void onMessage(const Core::Message& message) override;

    bool bindRenderable() override;
    void attachObject(Object* object, const char* nodeName, std::uint32_t key, std::uint32_t flags,
                      const anim::Transform& offset) override;
    Object* createAttached(const char* nodeName, std::uint32_t key, std::uint32_t flags,
                           const anim::Transform& offset) override;
    void detachByKey(std::uint32_t key) override;
    void detachObject(Object* object) override;
    std::uint32_t attachmentCount() const override;
    bool offsetByKey(std::uint32_t key, anim::Transform& out) const override;
    bool offsetByObject(const Object* object, anim::Transform& out) const override;
    void setOffsetByKey(std::uint32_t key, const anim::Transform& offset) override;
    void setOffsetByObject(const Object* object, const anim::Transform& offset) override;

    // owner number × 65536 + n + 1 for the n-th call: ids in the owner's own range.
    virtual std::uint32_t nextObjectId();

    const std::vector<Entry>& entries() const { return m_entries; }
    RenderableInterface* renderable() const { return m_renderable.get(); }

private:
    // Removes the entry's object from the container and the entry, the last entry taking its place.
    void removeAt(std::size_t index);
    // The node's object-space matrix as a transform times the offset; false without the node.
    bool nodeFrame(const Entry& entry, anim::Transform& out) const;

    Core::RefPtr<RenderableInterface> m_renderable;
    std::vector<Entry> m_entries;
    std::uint32_t m_nextId = 0;
};

} // namespace Components
