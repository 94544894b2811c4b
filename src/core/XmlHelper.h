#pragma once
#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlNode;

namespace Core {

struct XmlDocumentDescription {
    const char* name = "Root";
    const char* version = "1.0";
    const char* encoding = "utf-8";
    const char* standalone = "";
};

// A cursor over one XML document: reads and additions refer to the current node.
class XmlHelper {
public:
    XmlHelper();
    virtual ~XmlHelper();
    XmlHelper(const XmlHelper&) = delete;
    XmlHelper& operator=(const XmlHelper&) = delete;

    // Replaces the document by the parsed text; the cursor becomes the root element (none
    // when there is none). True whether or not the text parsed.
    bool parse(const char* text);
    // False when a document exists; otherwise a new document with its declaration. The
    // cursor does not move.
    bool createDocument(const XmlDocumentDescription& description);
    // Appends the xml-stylesheet instruction of the generated pages.
    void addStylesheet();
    // The printed document; empty when there is no document.
    std::string toText() const;

    void addChild(const char* name);
    bool up();
    // Null name: the first child node of any kind.
    bool enterChild(const char* name);
    bool getIntAttribute(const char* name, int& out) const;
    bool getFloatAttribute(const char* name, float& out) const;
    const char* getAttribute(const char* name) const;

    bool hasCursor() const { return m_cursor != nullptr; }
    // The cursor's value (element name or text), or null.
    const char* cursorValue() const;

private:
    std::unique_ptr<TiXmlDocument> m_document;
    TiXmlNode* m_cursor = nullptr;
};

} // namespace Core
