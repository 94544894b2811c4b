/*
 * Keeps the lines of the key-assignment screen: start fills in the built-in ones, subscribes to
 * load and change news on the thread's system queue, then asks for the XML file. The file's bytes
 * reach applyXml through applyResource, straight from requestFile when they are loaded already,
 * otherwise from onResourceLoaded. A document that does not qualify leaves the list as it was.
 * m_ready says only that the wait is over, not that a file was read.
 */
#include "client/ControlDescriptions.h"

#include "client/ClientData.h"
#include "client/ControlConfig.h"
#include "client/FileRequest.h"
#include "core/Hash.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/ResourceManagerBase.h"

#include "core/XmlText.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Client {

namespace {

// True when the value begins with "t" or "T" or reads as a nonzero integer; false when absent.
bool readFlag(const char* value)
{
    if (value == nullptr) {
        return false;
    }
    // "true" and "1" count as set; "0", "yes" and an empty value do not, since strtol reads 0 from
    // text without leading digits.
    return value[0] == 't' || value[0] == 'T' || std::strtol(value, nullptr, 10) != 0;
}

std::string readText(const TiXmlElement& element, const char* attribute)
{
    const char* value = element.Attribute(attribute);
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace

ControlDescriptions::ControlDescriptions() = default;

ControlDescriptions::~ControlDescriptions() { release(); }

std::vector<ControlDescription> ControlDescriptions::builtInDescriptions()
{
    constexpr std::uint32_t kNoControl = ControlBinding::kNoControl;
    std::vector<ControlDescription> list;
    // Two fixed lines, the 52 built-in controls and one blank headline: 2 + 52 + 1 = 55.
    list.reserve(kBuiltInCount);
    list.push_back({kNoControl, "ID_GUI_CONTROLS_HEADLINE_TOWNVIEW", "", "", true, false});
    list.push_back({kNoControl, "ID_GUI_CONTROLS_ENTRY_ENTER_BUILDING", "", "ID_GUI_CONTROLS_KEYDESC_ENTER_BUILDING",
                    false, false});
    for (const ControlBinding& control : ControlConfig::builtInControls()) {
        ControlDescription entry{control.id, "", "", "", false, true};
        if (control.iniName == "CAMERACONTROL_CAMERA_UP") {
            entry.text = "ID_GUI_CONTROLS_TEXT_ZOOMIN";
        } else if (control.iniName == "CAMERACONTROL_CAMERA_DOWN") {
            entry.text = "ID_GUI_CONTROLS_TEXT_ZOOMOUT";
        } else if (control.iniName == "SEABATTLE_OPEN_OPTIONS") {
            entry.assignable = false;
        } else if (control.iniName == "CAMERACONTROL_BIND_CONVOY_6") {
            // The convoy hot keys come in two blocks of five.
            list.push_back({kNoControl, "", "", "", true, false});
        }
        list.push_back(std::move(entry));
    }
    return list;
}

void ControlDescriptions::start(ClientData* client)
{
    m_client = client;
    m_descriptions = builtInDescriptions();
    m_pathHash = Core::hashString(0, kPath);
    // The handlers compare against m_pathHash and m_resource, so the hash is set before they are
    // connected; connecting before the request keeps a load that ends in between from being
    // missed.
    if (Core::MessageQueue* system = Core::ThreadSystemQueue::get()) {
        m_loadedConnection =
            system->connect(Core::ResourceManagerBase::kLoadDoneId, this, &ControlDescriptions::onResourceLoaded);
        m_changedConnection =
            system->connect(Core::FsRoot::MsgNodeChangeMessage::kId, this, &ControlDescriptions::onFileChanged);
    }
    requestFile();
}

void ControlDescriptions::release()
{
    // The subscriptions end first, so no handler runs on the state dropped below.
    m_loadedConnection.reset();
    m_changedConnection.reset();
    m_resource.reset();
    m_descriptions.clear();
    m_client = nullptr;
    m_ready = false;
}

void ControlDescriptions::requestFile()
{
    m_resource = Client::requestFile(m_pathHash);
    // A file that is loaded already sends no news: it is read now. One that cannot be read
    // leaves the list as it is.
    if (!m_resource || m_resource->hasFailed()) {
        m_ready = true;
    } else if (m_resource->isLoaded()) {
        applyResource();
        m_ready = true;
    }
}

void ControlDescriptions::applyResource()
{
    const Core::RefPtr<Core::Buffer> bytes = m_resource ? m_resource->buffer() : Core::RefPtr<Core::Buffer>();
    if (bytes) {
        // The copy gives applyXml the terminating null it needs, which the buffer's data and size
        // do not promise.
        const std::string text(bytes->data(), bytes->size());
        applyXml(text.c_str());
    }
}

bool ControlDescriptions::applyXml(const char* text)
{
    TiXmlDocument document;
    Core::parseXmlText(document, text != nullptr ? std::string_view(text) : std::string_view());
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), kRootName) != 0) {
        return false;
    }
    // Built apart from m_descriptions, so a document without usable entries leaves the current
    // list whole.
    std::vector<ControlDescription> list;
    for (const TiXmlElement* entry = root->FirstChildElement("entry"); entry != nullptr;
         entry = entry->NextSiblingElement("entry")) {
        const char* control = entry->Attribute("control");
        // An entry without a "control" attribute is dropped, headlines included.
        if (control == nullptr) {
            continue;
        }
        list.push_back({ControlConfig::controlIdFromName(control), readText(*entry, "text"),
                        readText(*entry, "tooltip"), readText(*entry, "keydescription"),
                        readFlag(entry->Attribute("headline")), readFlag(entry->Attribute("assignable"))});
    }
    if (list.empty()) {
        return false;
    }
    m_descriptions = std::move(list);
    // Posted after the list is in place, so a listener that reads it on this news gets the new
    // lines. Without a client or queue the list is replaced silently and the result is still true.
    if (Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr) {
        const auto message = Core::makeRef<Core::Message>(kLoadedId);
        queue->post(*message);
    }
    return true;
}

void ControlDescriptions::onResourceLoaded(const Core::Message& message)
{
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    // The system queue carries load news for other resources too; id and manager together pick out
    // this one.
    if (!m_resource || done.resourceId() != m_resource->id() || done.manager() != m_resource->manager()) {
        return;
    }
    applyResource();
    // Set even when no list was taken over, so that a bad file does not hold up whoever waits for
    // isReady.
    m_ready = true;
}

void ControlDescriptions::onFileChanged(const Core::Message& message)
{
    if (static_cast<const Core::FsRoot::MsgNodeChangeMessage&>(message).pathHash() != m_pathHash) {
        return;
    }
    if (m_resource) {
        m_resource->requestLoad();
    } else {
        // Nothing was found at the last request, so the path is looked up again, now that the file
        // may exist.
        requestFile();
    }
}

} // namespace Client
