#pragma once
#include "client/Interim/MissionText.h"

namespace Client {

// The words of a mission the client does not know: every text is the id
// "ID_GUI_MISSION_INVALID_MISSION". One shared object that is never destroyed.
class ErrorText : public MissionText {
public:
    static constexpr const char16_t* kText = u"ID_GUI_MISSION_INVALID_MISSION";
    // The button flags of the detail text: none.
    static constexpr std::uint32_t kDetailFlags = 0x80000000u;

    static ErrorText& instance();

    void title(const Database::Mission* mission, Core::WideString& out) override;
    std::uint32_t runningText(const Database::Mission* mission, Core::WideString& out) override;
    std::uint32_t detailText(ClientData* client, const Database::Mission* mission, Core::WideString& out) override;
    // The text only; the title stays.
    void fillDialog(const Database::Mission* mission, Core::WideString& title, Core::WideString& text) override;

private:
    ErrorText() = default;
};

} // namespace Client
