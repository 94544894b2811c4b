#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/GenericResource.h"

#include <array>
#include <cstdint>

namespace Core {
class Message;
} // namespace Core

namespace Render {
class Device;
class Surface;
} // namespace Render

namespace Client {

// The game's hardware mouse cursor: four cursor images turned into device surfaces, the selected
// one handed to the render device with its hot spot. An image that changes on disk is loaded
// again and shown at once when it is the current cursor. Main thread only.
class CursorManager : public Core::ReferencedObject {
public:
    static constexpr std::int32_t kCursorCount = 4;
    // The image files of the four cursors, in the file tree.
    static constexpr std::array<const char*, kCursorCount> kImagePaths = {
        "/ui/cursors/arrow.png", "/ui/cursors/busy.png", "/ui/cursors/hand.png", "/ui/cursors/cross.png"};
    // Each cursor's hot spot in pixels from the image's top left corner.
    static constexpr std::array<std::array<float, 2>, kCursorCount> kHotSpots = {
        {{1.0f, 1.0f}, {4.0f, 11.0f}, {7.0f, 1.0f}, {0.0f, 0.0f}}};
    // The colour that turns transparent in a cursor image.
    static constexpr std::uint32_t kColourKey = 0xFFFFFFFFu;

    CursorManager();
    ~CursorManager() override;

    // Starts loading the cursor images for the device and makes cursor 0 current; true.
    bool init(Render::Device* device);
    // Drops the images, their surfaces and the device.
    void release();
    // Selects the cursor shown (0 to 3); others are ignored, and so is a cursor without image.
    virtual void setCursor(const std::int32_t& index);

    // -1 before init.
    std::int32_t currentCursor() const { return m_current; }
    Render::Surface* surface(std::int32_t index) const;
    Render::Device* device() const { return m_device.get(); }

    void onResourceLoaded(const Core::Message& message);
    void onFileChanged(const Core::Message& message);

private:
    struct Cursor {
        Core::RefPtr<Core::GenericResource> image;
        float hotX = 0.0f;
        float hotY = 0.0f;
        Core::RefPtr<Render::Surface> surface;
    };

    void show(const Cursor& cursor);

    Core::MessageQueue::ConnectionRef m_loadConnection;
    Core::MessageQueue::ConnectionRef m_changeConnection;
    std::array<Cursor, kCursorCount> m_cursors;
    Core::RefPtr<Render::Device> m_device;
    std::int32_t m_current = -1;
};

} // namespace Client
