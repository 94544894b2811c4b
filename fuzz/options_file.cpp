// The options file the player keeps in the user folder, read on arbitrary bytes as the game reads
// it: the values and the keys of every built-in control. A text over the size limit is refused
// whole (the settings as they were); an accepted one is written back into a document as a save
// writes it. Nothing may end the process or leak.
#include "FuzzCheck.h"
#include "client/ControlConfig.h"
#include "client/UserOptions.h"
#include "core/IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Client::UserOptions;
    UserOptions::Settings settings;
    for (const Client::ControlBinding& control : Client::ControlConfig::builtInControls()) {
        Client::KeyBinding binding;
        binding.controlName = control.iniName;
        binding.controlId = control.id;
        settings.bindings.push_back(std::move(binding));
    }
    const UserOptions::Settings before = settings;
    // The first read of a file and the read of a changed one differ in what they take.
    const bool fullRead = size > 0 && (data[0] & 1) != 0;
    if (!UserOptions::parseText(std::string_view(reinterpret_cast<const char*>(data), size), fullRead, settings)) {
        fuzzCheck(size > UserOptions::kMaxFileBytes);
        fuzzCheck(settings == before);
        return 0;
    }
    Core::IniDocument document;
    settings.values.writeIni(document);
    return 0;
}
