/*
 * Builds the descriptions of the two system devices, the keyboard and the mouse. Each function
 * fills a fresh description with its GUIDs, device type, name and list of objects, and returns it
 * by value, so no state is shared between calls.
 */
#include "platform/input/SystemDevices.h"

#include "platform/input/KeyTables.h"

namespace input {

namespace {

// Product GUIDs of the system devices (our own).
constexpr GUID kKeyboardProduct{0x4B455942u, 0x0002, 0x0000, {'m', 'e', 'r', 'c', 'h', 'a', 'n', 't'}};
constexpr GUID kMouseProduct{0x4D4F5553u, 0x0002, 0x0000, {'m', 'e', 'r', 'c', 'h', 'a', 'n', 't'}};

} // namespace

DeviceDescription keyboardDescription()
{
    DeviceDescription description;
    description.instance = GUID_SysKeyboard;
    description.product = kKeyboardProduct;
    description.devType = DI8DEVTYPE_KEYBOARD;
    description.name = u"Keyboard";
    for (const std::uint8_t dik : keyboardDiks()) {
        description.objects.push_back({DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(dik), keyNameOfDik(dik)});
    }
    return description;
}

DeviceDescription mouseDescription()
{
    DeviceDescription description;
    description.instance = GUID_SysMouse;
    description.product = kMouseProduct;
    description.devType = DI8DEVTYPE_MOUSE;
    description.name = u"Mouse";
    // Positions here must match kMouseX to kMouseSide2, so entries cannot be reordered alone.
    // Instance numbers restart at 0 for the buttons: the left button is entry 3 but button
    // instance 0, told apart from the X axis, also instance 0, by its type bits.
    description.objects = {
        {DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(0), u"X Axis"},
        {DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(1), u"Y Axis"},
        {DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(2), u"Wheel"},
        {DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(0), u"Left Button"},
        {DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(1), u"Right Button"},
        {DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(2), u"Middle Button"},
        {DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(3), u"Button 4"},
        {DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(4), u"Button 5"},
    };
    return description;
}

} // namespace input
