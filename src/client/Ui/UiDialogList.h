#pragma once
// The dialogs the proxies have asked their questions in: one entry per open dialog {kind,
// movie, class name, -1}. The building proxy opens them and dispatches the answers by kind; the
// list is also the host the GUI player's generic dialogs ask for their values and give their
// answers to.

#include "client/Ui/UiDialogEntry.h"
#include "core/RefPtr.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Dialogs/DialogHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Client {

class ClientData;

class UiDialogList : public NGFxGUI::DialogHost {
public:
    static constexpr std::uint32_t kSeaBattleInfoDialog = 18;
    static constexpr const char* kSeaBattleInfoDialogName = "SeabattleInfoDialog";

    UiDialogList() = default;
    UiDialogList(const UiDialogList&) = delete;
    UiDialogList& operator=(const UiDialogList&) = delete;
    ~UiDialogList() override;

    ClientData* client() const { return m_client; }
    // The client, and no dialog; the client's GUI player takes the list as its dialog host.
    void setClient(ClientData* client);

    // Appends {kind, movie, the class name, -1} (the form of the proxies that open a dialog
    // themselves); the new entry.
    UiDialogEntry* add(std::int32_t kind, const char* className, NGFxGUI::GuiMovieBase* movie = nullptr);
    const std::vector<std::unique_ptr<UiDialogEntry>>& entries() const { return m_entries; }
    // The first entry whose dialog is the movie, or none.
    UiDialogEntry* find(const NGFxGUI::GuiMovieBase* movie) const;
    // Takes the entry out, the last entry moving into its place, and frees it.
    void remove(UiDialogEntry* entry);
    // Forgets every dialog and the client.
    void clear();

    // The dialog host.
    void answerDialog(NGFxGUI::GuiMovieBase* movie, bool accepted) override;
    NGFxGUI::DialogFacts dialogFacts(std::string_view className) override;
    std::int32_t connectProgress() override;
    void playSound(const char* name) override;
    std::u16string insertNumber(std::u16string text, std::int64_t value, int index) override;
    std::u16string decimalText(std::u16string text, float value) override;

private:
    ClientData* m_client = nullptr;
    // The player whose dialogs the list hosts, held until the list lets the client go.
    Core::RefPtr<NGFxGUI::CGFxPlayer> m_player;
    std::vector<std::unique_ptr<UiDialogEntry>> m_entries;
};

} // namespace Client
