#include "platform/sound/Project.h"

#include "platform/kit/MarkupChecks.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

namespace sndkit {

namespace {

// Our files nest three deep; a deeper file is refused before the reader recurses into it.
constexpr int kMaxDepth = 8;

struct Refusal {
    std::string text;
};

// Strict UTF-8: the markup reader steps past the end of a text on a broken multi-byte sequence.
bool isUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        const std::uint32_t least = length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u;
        if (code < least || code > 0x10FFFFu || (code >= 0xD800u && code <= 0xDFFFu)) {
            return false;
        }
        i += length;
    }
    return true;
}

void checkAttributes(const TiXmlElement& element, std::initializer_list<std::string_view> known)
{
    if (const std::optional<std::string> name = kit::unknownAttribute(element, known)) {
        throw Refusal{"unknown attribute \"" + name->substr(0, 32) + "\" of <" + element.ValueStr().substr(0, 32) +
                      ">"};
    }
}

std::string text(const TiXmlElement& element, const char* name, bool required)
{
    const char* value = element.Attribute(name);
    if (value == nullptr) {
        if (required) {
            throw Refusal{std::string("<") + element.Value() + "> without \"" + name + "\""};
        }
        return {};
    }
    const std::string result(value);
    if (result.size() > ProjectLimits::kMaxText) {
        throw Refusal{std::string("\"") + name + "\" longer than 127 characters"};
    }
    for (const char c : result) {
        if (static_cast<unsigned char>(c) < 0x20) {
            throw Refusal{std::string("\"") + name + "\" holds a control character"};
        }
    }
    if (required && result.empty()) {
        throw Refusal{std::string("\"") + name + "\" is empty"};
    }
    return result;
}

float number(const TiXmlElement& element, const char* name, float fallback)
{
    const char* value = element.Attribute(name);
    if (value == nullptr) {
        return fallback;
    }
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(value, &end);
    if (end == value || *end != '\0' || errno != 0 || !std::isfinite(parsed) ||
        std::fabs(parsed) > ProjectLimits::kMaxMagnitude) {
        throw Refusal{std::string("\"") + name + "\" is not a number in range"};
    }
    return static_cast<float>(parsed);
}

std::uint32_t count(const TiXmlElement& element, const char* name, std::uint32_t limit)
{
    const char* value = element.Attribute(name);
    if (value == nullptr) {
        return 0;
    }
    if (*value == '\0' || std::strlen(value) > 10) {
        throw Refusal{std::string("\"") + name + "\" is not a whole number"};
    }
    std::uint64_t parsed = 0;
    for (const char* p = value; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            throw Refusal{std::string("\"") + name + "\" is not a whole number"};
        }
        parsed = parsed * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    if (parsed > limit) {
        throw Refusal{std::string("\"") + name + "\" is out of range"};
    }
    return static_cast<std::uint32_t>(parsed);
}

bool flag(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    if (value == nullptr) {
        return false;
    }
    if (std::strcmp(value, "0") == 0) {
        return false;
    }
    if (std::strcmp(value, "1") == 0) {
        return true;
    }
    throw Refusal{std::string("\"") + name + "\" is neither 0 nor 1"};
}

// Paths of groups and events: names of letters, digits, '_' and '-' between single '/'.
bool isEventPath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/') {
        return false;
    }
    char previous = '/';
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        if (!plain && c != '/') {
            return false;
        }
        if (c == '/' && previous == '/') {
            return false;
        }
        previous = c;
    }
    return path.find("..") == std::string::npos;
}

const TiXmlElement& rootOf(TiXmlDocument& document, const void* bytes, std::size_t size, const char* rootName)
{
    if (bytes == nullptr || size == 0) {
        throw Refusal{"the file is empty"};
    }
    if (size > ProjectLimits::kMaxBytes) {
        throw Refusal{"the file is larger than 4 MiB"};
    }
    const std::string source(static_cast<const char*>(bytes), size);
    if (source.find('\0') != std::string::npos) {
        throw Refusal{"the file holds a zero byte"};
    }
    if (!isUtf8(source)) {
        throw Refusal{"the file is not UTF-8"};
    }
    if (kit::markupNestsTooDeep(source, kMaxDepth)) {
        throw Refusal{"the file nests too deep"};
    }
    document.Parse(source.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        throw Refusal{std::string("not well-formed: ") + document.ErrorDesc()};
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != rootName) {
        throw Refusal{std::string("the root is not <") + rootName + ">"};
    }
    return *root;
}

} // namespace

bool isSafeSampleName(const std::string& name)
{
    if (name.empty() || name.size() > ProjectLimits::kMaxText || name.front() == '/') {
        return false;
    }
    if (name.find("..") != std::string::npos || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
}

ReadResult<Project> readProject(const void* bytes, std::size_t size)
{
    ReadResult<Project> result;
    try {
        TiXmlDocument document;
        const TiXmlElement& root = rootOf(document, bytes, size, "project");
        checkAttributes(root, {"name"});
        Project project;
        project.name = text(root, "name", true);
        project.categories.push_back({"master", "", 1.0f});
        for (const char* name : kDefaultCategories) {
            project.categories.push_back({name, "master", 1.0f});
        }
        std::set<std::string> groups;
        std::set<std::string> events;
        auto findCategory = [&](const std::string& name) {
            return std::find_if(project.categories.begin(), project.categories.end(),
                                [&](const CategoryDefinition& c) { return c.name == name; });
        };
        for (const TiXmlNode* node = root.FirstChild(); node != nullptr; node = node->NextSibling()) {
            if (node->Type() == TiXmlNode::TINYXML_COMMENT) {
                continue;
            }
            const TiXmlElement* element = node->ToElement();
            if (element == nullptr) {
                throw Refusal{"text outside the elements"};
            }
            const std::string& kind = element->ValueStr();
            if (kind == "category") {
                checkAttributes(*element, {"name", "parent", "volume"});
                CategoryDefinition category{text(*element, "name", true), text(*element, "parent", false),
                                            number(*element, "volume", 1.0f)};
                if (category.parent.empty()) {
                    category.parent = "master";
                }
                if (findCategory(category.parent) == project.categories.end()) {
                    throw Refusal{"category \"" + category.name + "\" under an unknown parent"};
                }
                const auto existing = findCategory(category.name);
                if (existing != project.categories.end()) {
                    if (category.name == "master" || existing->parent != category.parent) {
                        throw Refusal{"category \"" + category.name + "\" given twice"};
                    }
                    existing->volume = category.volume;
                    continue;
                }
                if (project.categories.size() >= ProjectLimits::kMaxCategories) {
                    throw Refusal{"more than 64 categories"};
                }
                project.categories.push_back(std::move(category));
            } else if (kind == "group") {
                checkAttributes(*element, {"path"});
                GroupDefinition group{text(*element, "path", true)};
                if (!isEventPath(group.path)) {
                    throw Refusal{"group path \"" + group.path + "\" is not a path"};
                }
                if (!groups.insert(group.path).second) {
                    throw Refusal{"group \"" + group.path + "\" given twice"};
                }
                if (project.groups.size() >= ProjectLimits::kMaxGroups) {
                    throw Refusal{"more than 1024 groups"};
                }
                project.groups.push_back(std::move(group));
            } else if (kind == "event") {
                checkAttributes(*element, {"path", "category", "group", "sample", "length", "loop", "spatial", "volume"});
                EventDefinition event;
                event.path = text(*element, "path", true);
                event.category = text(*element, "category", false);
                event.group = text(*element, "group", true);
                event.sample = text(*element, "sample", false);
                event.lengthMs = count(*element, "length", ProjectLimits::kMaxLengthMs);
                event.loop = flag(*element, "loop");
                event.spatial = flag(*element, "spatial");
                event.volume = number(*element, "volume", 1.0f);
                if (event.category.empty()) {
                    event.category = "fx";
                }
                if (!isEventPath(event.path)) {
                    throw Refusal{"event path \"" + event.path + "\" is not a path"};
                }
                if (findCategory(event.category) == project.categories.end()) {
                    throw Refusal{"event \"" + event.path + "\" in an unknown category"};
                }
                if (groups.count(event.group) == 0) {
                    throw Refusal{"event \"" + event.path + "\" in an unknown group"};
                }
                if (event.path.size() <= event.group.size() + 1 || event.path.compare(0, event.group.size(), event.group) != 0 ||
                    event.path[event.group.size()] != '/' ||
                    event.path.find('/', event.group.size() + 1) != std::string::npos) {
                    throw Refusal{"event \"" + event.path + "\" is not directly in its group"};
                }
                if (!event.sample.empty() && !isSafeSampleName(event.sample)) {
                    throw Refusal{"event \"" + event.path + "\" names an unsafe sample file"};
                }
                if (event.volume < 0.0f) {
                    throw Refusal{"event \"" + event.path + "\" has a negative volume"};
                }
                for (const TiXmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
                    if (child->Type() == TiXmlNode::TINYXML_COMMENT) {
                        continue;
                    }
                    const TiXmlElement* parameter = child->ToElement();
                    if (parameter == nullptr || parameter->ValueStr() != "parameter") {
                        throw Refusal{"event \"" + event.path + "\" holds something other than parameters"};
                    }
                    checkAttributes(*parameter, {"name", "min", "max"});
                    ParameterDefinition definition{text(*parameter, "name", true), number(*parameter, "min", 0.0f),
                                                   number(*parameter, "max", 1.0f)};
                    if (definition.minimum > definition.maximum) {
                        throw Refusal{"parameter \"" + definition.name + "\" has its minimum above its maximum"};
                    }
                    for (const ParameterDefinition& other : event.parameters) {
                        if (other.name == definition.name) {
                            throw Refusal{"parameter \"" + definition.name + "\" given twice"};
                        }
                    }
                    if (event.parameters.size() >= ProjectLimits::kMaxParameters) {
                        throw Refusal{"more than 16 parameters in an event"};
                    }
                    event.parameters.push_back(std::move(definition));
                }
                if (!events.insert(event.path).second) {
                    throw Refusal{"event \"" + event.path + "\" given twice"};
                }
                if (project.events.size() >= ProjectLimits::kMaxEvents) {
                    throw Refusal{"more than 4096 events"};
                }
                project.events.push_back(std::move(event));
            } else {
                throw Refusal{"unknown element <" + kind.substr(0, 32) + ">"};
            }
        }
        result.value = std::move(project);
    } catch (const Refusal& refusal) {
        result.error = refusal.text;
    }
    return result;
}

ReadResult<Bank> readBank(const void* bytes, std::size_t size)
{
    ReadResult<Bank> result;
    try {
        TiXmlDocument document;
        const TiXmlElement& root = rootOf(document, bytes, size, "bank");
        checkAttributes(root, {});
        Bank bank;
        for (const TiXmlNode* node = root.FirstChild(); node != nullptr; node = node->NextSibling()) {
            if (node->Type() == TiXmlNode::TINYXML_COMMENT) {
                continue;
            }
            const TiXmlElement* element = node->ToElement();
            if (element == nullptr || element->ValueStr() != "sample") {
                throw Refusal{"a bank holds only samples"};
            }
            checkAttributes(*element, {"file"});
            std::string file = text(*element, "file", true);
            if (!isSafeSampleName(file)) {
                throw Refusal{"unsafe sample file \"" + file + "\""};
            }
            if (bank.samples.size() >= ProjectLimits::kMaxSamples) {
                throw Refusal{"more than 4096 samples"};
            }
            bank.samples.push_back(std::move(file));
        }
        result.value = std::move(bank);
    } catch (const Refusal& refusal) {
        result.error = refusal.text;
    }
    return result;
}

} // namespace sndkit
