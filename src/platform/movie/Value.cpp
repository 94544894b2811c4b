/*
 * Implements a script-like value over a variant whose active alternative decides what each
 * operation does. Reads don't convert or fail: a mismatch gives a neutral result, and writes
 * report it with false. Copies of an object or array point at the same storage, so a change
 * through one shows in the others. Display objects hold a weak reference that is locked anew on
 * each use, and member access and method calls are passed on to the node.
 */
#include "platform/movie/Value.h"

#include "platform/movie/DisplayNode.h"
#include "platform/os/Utf.h"

#include <cstdio>

namespace movie {

Value Value::fromUtf8(std::string_view text)
{
    // Invalid UTF-8 still gives a value of type String, not undefined.
    std::optional<std::u16string> wide = os::utf8ToUtf16(text);
    return Value(wide ? std::move(*wide) : std::u16string());
}

Value Value::null() { return Value(Data(Null{})); }

Value Value::newObject() { return Value(Data(std::make_shared<ScriptObject>())); }

Value Value::newArray() { return Value(Data(std::make_shared<std::vector<Value>>())); }

Value Value::displayObject(const std::shared_ptr<DisplayNode>& node)
{
    // A null node gives undefined at once, the same type a reference takes on when its node
    // expires.
    return node ? Value(Data(DisplayRef{node})) : Value();
}

Value::Type Value::type() const
{
    // The numbers are positions in the Data variant, so reordering or inserting alternatives there
    // means changing them here. Index 0, the empty state, falls to the default.
    switch (m_data.index()) {
    case 1: return Type::Null;
    case 2: return Type::Boolean;
    case 3: return Type::Number;
    case 4: return Type::String;
    case 5: return Type::Object;
    case 6: return Type::Array;
    case 7: return std::get<DisplayRef>(m_data).node.expired() ? Type::Undefined : Type::DisplayObject;
    default: return Type::Undefined;
    }
}

bool Value::isObject() const
{
    const Type t = type();
    return t == Type::Object || t == Type::Array || t == Type::DisplayObject;
}

bool Value::toBool() const
{
    // No conversion between types: the number 1 gives false here, as the text "12" gives 0 in
    // toNumber.
    const bool* value = std::get_if<bool>(&m_data);
    return value != nullptr && *value;
}

double Value::toNumber() const
{
    const double* value = std::get_if<double>(&m_data);
    return value != nullptr ? *value : 0.0;
}

const std::u16string& Value::toWide() const
{
    // Being static, the fallback can be returned by reference. A reference to the value's own text
    // lasts only until that value is changed or destroyed.
    static const std::u16string empty;
    const std::u16string* value = std::get_if<std::u16string>(&m_data);
    return value != nullptr ? *value : empty;
}

std::string Value::toUtf8() const { return os::utf16ToUtf8(toWide()); }

std::shared_ptr<DisplayNode> Value::node() const
{
    const DisplayRef* ref = std::get_if<DisplayRef>(&m_data);
    // The returned pointer shares ownership, so the node stays alive for as long as the caller
    // holds it.
    return ref != nullptr ? ref->node.lock() : nullptr;
}

Value Value::getMember(std::string_view name) const
{
    // Splits at the first dot and recurses: "a.b.c" reads "a", then "b.c" from the result. A
    // missing step gives undefined, which answers undefined to the rest, so a broken path needs no
    // check.
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        return getMember(name.substr(0, dot)).getMember(name.substr(dot + 1));
    }
    if (const auto* object = std::get_if<std::shared_ptr<ScriptObject>>(&m_data)) {
        const auto found = (*object)->members.find(name);
        return found != (*object)->members.end() ? found->second : Value();
    }
    if (const auto node = this->node()) {
        return node->getMember(name);
    }
    // Reached by neither objects nor live nodes, whose own "length" member is looked up above. For
    // texts it counts UTF-16 units, so a character outside the basic plane counts as 2.
    if (name == "length") {
        if (const auto* text = std::get_if<std::u16string>(&m_data)) {
            return Value(static_cast<double>(text->size()));
        }
        if (const auto* array = std::get_if<std::shared_ptr<std::vector<Value>>>(&m_data)) {
            return Value(static_cast<double>((*array)->size()));
        }
    }
    return Value();
}

bool Value::setMember(std::string_view name, const Value& value)
{
    // Splits at the last dot, unlike getMember: "a.b.c" reads "a.b" and sets "c" on it. The holder
    // is a copy, but it shares its object or node, so the write reaches the original. Missing
    // steps aren't created; the call then answers false.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        Value holder = getMember(name.substr(0, dot));
        return holder.setMember(name.substr(dot + 1), value);
    }
    if (auto* object = std::get_if<std::shared_ptr<ScriptObject>>(&m_data)) {
        (*object)->members.insert_or_assign(std::string(name), value);
        return true;
    }
    if (const auto node = this->node()) {
        return node->setMember(name, value);
    }
    return false;
}

bool Value::invoke(std::string_view method, std::span<const Value> args, Value* result)
{
    // For anything but a live display object the call fails and *result is left untouched.
    if (const auto node = this->node()) {
        return node->invoke(method, args, result);
    }
    return false;
}

std::size_t Value::arraySize() const
{
    const auto* array = std::get_if<std::shared_ptr<std::vector<Value>>>(&m_data);
    return array != nullptr ? (*array)->size() : 0;
}

Value Value::arrayAt(std::size_t index) const
{
    const auto* array = std::get_if<std::shared_ptr<std::vector<Value>>>(&m_data);
    // An index past the end gives undefined, just as a value that is no array does.
    return array != nullptr && index < (*array)->size() ? (**array)[index] : Value();
}

bool Value::pushBack(const Value& value)
{
    // The storage is shared, so the new element appears in every copy of this array value.
    auto* array = std::get_if<std::shared_ptr<std::vector<Value>>>(&m_data);
    if (array == nullptr) {
        return false;
    }
    (*array)->push_back(value);
    return true;
}

std::string Value::describe() const
{
    switch (type()) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return toBool() ? "true" : "false";
    case Type::Number: {
        char text[32];
        // %g keeps six significant digits, so 1234567 is written as 1.23457e+06.
        std::snprintf(text, sizeof text, "%g", toNumber());
        return text;
    }
    // Appended rather than prefixed: the optimiser reads a prefix insert as a possibly
    // overlapping copy and warns.
    case Type::String: return std::string("\"").append(toUtf8()).append("\"");
    case Type::Object: return "[object]";
    case Type::Array: return std::string("[array ").append(std::to_string(arraySize())).append("]");
    case Type::DisplayObject: return std::string("[").append(node()->path()).append("]");
    }
    return "undefined";
}

bool Value::operator==(const Value& other) const
{
    // Compares what type() reports, so a display object whose node is gone equals undefined. The
    // std::get calls below rely on both types being the same.
    const Type t = type();
    if (t != other.type()) {
        return false;
    }
    switch (t) {
    case Type::Undefined:
    case Type::Null: return true;
    case Type::Boolean: return toBool() == other.toBool();
    case Type::Number: return toNumber() == other.toNumber();
    case Type::String: return toWide() == other.toWide();
    case Type::DisplayObject: return node() == other.node();
    case Type::Object:
        return std::get<std::shared_ptr<ScriptObject>>(m_data) == std::get<std::shared_ptr<ScriptObject>>(other.m_data);
    case Type::Array:
        // Compares the pointers: two arrays built separately differ even with equal contents.
        return std::get<std::shared_ptr<std::vector<Value>>>(m_data) ==
               std::get<std::shared_ptr<std::vector<Value>>>(other.m_data);
    }
    return false;
}

} // namespace movie
