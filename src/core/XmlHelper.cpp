/*
 * Builds, reads and prints a TinyXML document through a cursor that points at one of its nodes.
 * The document owns the nodes, so the cursor is valid no longer than the document it points into.
 * Moves that fail leave the cursor where it was, and reads or additions without a cursor do
 * nothing.
 */
#include "core/XmlHelper.h"

#include "core/TiXmlMeta.h"
#include "core/XmlText.h"

#include <tinyxml.h>

#include <string_view>

namespace Core {

namespace {
constexpr std::size_t kMaxStylesheetLength = 511;
}

XmlHelper::XmlHelper() = default;

XmlHelper::~XmlHelper()
{
    m_cursor = nullptr;
}

bool XmlHelper::parse(const char* text)
{
    // Cleared before the old document is destroyed by the next assignment, which frees the node it
    // points to.
    m_cursor = nullptr;
    m_document = std::make_unique<TiXmlDocument>();
    parseXmlText(*m_document, text != nullptr ? std::string_view(text) : std::string_view());
    m_cursor = m_document->RootElement();
    return true;
}

bool XmlHelper::createDocument(const XmlDocumentDescription& description)
{
    if (m_document) {
        return false;
    }
    m_document = std::make_unique<TiXmlDocument>(description.name ? description.name : "");
    // LinkEndChild takes ownership of the new node, so it is not deleted here.
    m_document->LinkEndChild(new TiXmlDeclaration(description.version ? description.version : "",
                                                  description.encoding ? description.encoding : "",
                                                  description.standalone ? description.standalone : ""));
    return true;
}

void XmlHelper::addStylesheet()
{
    if (!m_document) {
        return;
    }
    std::string text = "?xml-stylesheet type=\"text/xsl\" href=\"/xsl/wac.xsl\" ?";
    if (text.size() > kMaxStylesheetLength) {
        text.resize(kMaxStylesheetLength);
    }
    // Added behind the top-level nodes present at this moment, so the time of the call decides its
    // place in the output.
    m_document->LinkEndChild(new TiXmlMeta(text));
}

std::string XmlHelper::toText() const
{
    if (!m_document) {
        return {};
    }
    TiXmlPrinter printer;
    if (!m_document->Accept(&printer)) {
        return {};
    }
    return std::string(printer.CStr(), printer.Size());
}

void XmlHelper::addChild(const char* name)
{
    if (m_cursor == nullptr) {
        return;
    }
    // The cursor moves to the new element: addChild("a") then addChild("b") puts b inside a, while
    // up() between the two makes them siblings.
    m_cursor = m_cursor->LinkEndChild(new TiXmlElement(name ? name : ""));
}

bool XmlHelper::up()
{
    // The parent of the root element is the document itself, so one step up from the root still
    // succeeds and the next one fails.
    if (m_cursor == nullptr || m_cursor->Parent() == nullptr) {
        return false;
    }
    m_cursor = m_cursor->Parent();
    return true;
}

bool XmlHelper::enterChild(const char* name)
{
    if (m_cursor == nullptr) {
        return false;
    }
    TiXmlNode* child = name ? m_cursor->FirstChild(name) : m_cursor->FirstChild();
    if (child == nullptr) {
        return false;
    }
    m_cursor = child;
    return true;
}

bool XmlHelper::getIntAttribute(const char* name, int& out) const
{
    // ToElement gives null for a document, text or comment node, so attributes cannot be read
    // there.
    const TiXmlElement* element = m_cursor ? m_cursor->ToElement() : nullptr;
    return element != nullptr && element->QueryIntAttribute(name, &out) == TIXML_SUCCESS;
}

bool XmlHelper::getFloatAttribute(const char* name, float& out) const
{
    const TiXmlElement* element = m_cursor ? m_cursor->ToElement() : nullptr;
    // Read into a local first, so out keeps its value when the attribute is missing or not a
    // number.
    double value = 0.0;
    if (element == nullptr || element->QueryDoubleAttribute(name, &value) != TIXML_SUCCESS) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

const char* XmlHelper::getAttribute(const char* name) const
{
    const TiXmlElement* element = m_cursor ? m_cursor->ToElement() : nullptr;
    // The text belongs to the element; copy it before the attribute changes or the document is
    // replaced.
    return element ? element->Attribute(name) : nullptr;
}

const char* XmlHelper::cursorValue() const
{
    return m_cursor ? m_cursor->Value() : nullptr;
}

} // namespace Core
