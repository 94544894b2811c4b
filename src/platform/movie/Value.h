#pragma once
// A value of the movie runtime, as the GUI reads and writes it: undefined, null, a Boolean, a
// number, a text (UTF-16), a plain object with members, an array, or a display object (a clip,
// a text field or an image of a movie view). Objects and arrays are shared between copies, as a
// script's are; a display object refers to its node without keeping it alive and becomes
// undefined when its view is gone.

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace movie {

class DisplayNode;
class Value;

struct ScriptObject {
    std::map<std::string, Value, std::less<>> members;
};

class Value {
public:
    enum class Type { Undefined, Null, Boolean, Number, String, Object, Array, DisplayObject };

    Value() = default;
    explicit Value(bool value) : m_data(value) {}
    explicit Value(double value) : m_data(value) {}
    explicit Value(int value) : m_data(static_cast<double>(value)) {}
    explicit Value(std::u16string text) : m_data(std::move(text)) {}
    Value(const char*) = delete; // narrow texts go through fromUtf8
    explicit Value(const char16_t* text) : m_data(std::u16string(text != nullptr ? text : u"")) {}
    // A narrow text is UTF-8; a text that is not becomes the empty text.
    static Value fromUtf8(std::string_view text);
    static Value null();
    static Value newObject();
    static Value newArray();
    static Value displayObject(const std::shared_ptr<DisplayNode>& node);

    Type type() const;
    bool isUndefined() const { return type() == Type::Undefined; }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isDisplayObject() const { return type() == Type::DisplayObject; }
    // Objects, arrays and display objects: the values that have members.
    bool isObject() const;

    // The plain value, or false, 0 and the empty text for another type.
    bool toBool() const;
    double toNumber() const;
    const std::u16string& toWide() const;
    std::string toUtf8() const;
    // The display object's node; null for any other value or a node whose view is gone.
    std::shared_ptr<DisplayNode> node() const;

    // Members of objects and display objects (undefined when missing); ".length" of texts and
    // arrays; a dotted name walks down ("marker._visible"). Setting answers false where there
    // is no object to hold the member.
    Value getMember(std::string_view name) const;
    bool setMember(std::string_view name, const Value& value);
    // A method of the value (the text formats of text fields, the frame methods of clips);
    // false when the value has no such method.
    bool invoke(std::string_view method, std::span<const Value> args, Value* result = nullptr);

    std::size_t arraySize() const;
    Value arrayAt(std::size_t index) const;
    bool pushBack(const Value& value);

    // The value as the call log writes it: "text" in quotes, numbers as %g, true, null, ...
    std::string describe() const;

    // Same type and plain value; objects and arrays by identity, display objects by node.
    bool operator==(const Value& other) const;

private:
    struct Null {};
    struct DisplayRef {
        std::weak_ptr<DisplayNode> node;
    };
    using Data = std::variant<std::monostate, Null, bool, double, std::u16string, std::shared_ptr<ScriptObject>,
                              std::shared_ptr<std::vector<Value>>, DisplayRef>;

    explicit Value(Data data) : m_data(std::move(data)) {}

    Data m_data;
};

} // namespace movie
