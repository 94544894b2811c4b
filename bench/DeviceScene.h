#pragma once
// What the benches of drawn scenes stand on: the core's memory system, string database, message
// central, internals and system queue, a whole file tree over an empty folder of its own, the
// recording desktop, and a set-up device over the recording device. The call log is off while
// it lives; everything is put back in reverse order at the end.
#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsRoot.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/Device_Dx9.h"

#include <unistd.h>

#include <filesystem>
#include <string>

class DeviceScene {
public:
    // The folder is made under the temporary folder as <name>_<process id>.
    explicit DeviceScene(const std::string& folderName)
    {
        d3d::callLog().enabled = false;
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
        Core::MessageCentral::replaceInstance(Core::makeRef<Core::MessageCentral>().get());
        kit::MemoryRouter::setCurrent(&m_core.initMemorySystem(Core::Core::kMemoryModeFreeList));
        m_internals = Core::makeRef<Core::CoreInternals>();
        Core::CoreInternals::replaceInstance(m_internals.get());
        m_systemQueue = Core::makeRef<Core::MessageQueue>(Core::MessageChannel::kSystem);
        Core::ThreadSystemQueue::set(m_systemQueue.get());
        m_tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(m_tree.get());
        const std::filesystem::path previous = std::filesystem::current_path();
        m_folder = std::filesystem::temp_directory_path() / (folderName + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        m_tree->initialize(m_core);
        std::filesystem::current_path(previous);
        m_previousDesktop = window::setDesktopWindow(&m_desktop);
    }

    ~DeviceScene()
    {
        device.reset();
        window::setDesktopWindow(m_previousDesktop);
        Core::FsRoot::replaceInstance(nullptr);
        m_tree.reset();
        Core::ThreadSystemQueue::release();
        m_systemQueue.reset();
        Core::CoreInternals::replaceInstance(nullptr);
        m_internals.reset();
        m_core.quitMemorySystem();
        Core::MessageCentral::replaceInstance(nullptr);
        Core::StringDatabase::replaceInstance(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        d3d::callLog().enabled = true;
    }

    DeviceScene(const DeviceScene&) = delete;
    DeviceScene& operator=(const DeviceScene&) = delete;

    // Makes and sets up the device; what it registers with (a type library, say) is put in place
    // before.
    Render::Device_Dx9& startDevice()
    {
        device = Core::makeRef<Render::Device_Dx9>();
        device->setup(nullptr);
        return *device;
    }

    // One tick of the core, then the system queue's messages.
    void tick()
    {
        m_internals->tick();
        m_systemQueue->dispatchAll();
    }

    Core::FsRoot& tree() { return *m_tree; }

    Core::RefPtr<Render::Device_Dx9> device;

private:
    Core::Core m_core;
    Core::RefPtr<Core::CoreInternals> m_internals;
    Core::RefPtr<Core::MessageQueue> m_systemQueue;
    Core::RefPtr<Core::FsRoot> m_tree;
    std::filesystem::path m_folder;
    window::RecordingWindow m_desktop{WS_POPUP, RECT{0, 0, 1920, 1080}};
    window::Window* m_previousDesktop = nullptr;
};
