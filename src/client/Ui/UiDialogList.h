#pragma once
// The dialogs the proxies have asked their questions in: one record per open dialog {kind,
// movie, class name, -1}; the player's answer comes back by the dialog's kind. Only the records
// are built yet: adding is logged ("UiDialogList::add(20, OfficeCreatedDialog)").

#include <cstdint>
#include <string>
#include <vector>

namespace NGFxGUI {
class GuiMovieBase;
} // namespace NGFxGUI

namespace Client {

class ClientData;

class UiDialogList {
public:
    static constexpr std::uint32_t kSeaBattleInfoDialog = 18;
    static constexpr const char* kSeaBattleInfoDialogName = "SeabattleInfoDialog";

    struct Entry {
        std::uint32_t kind = 0;
        NGFxGUI::GuiMovieBase* movie = nullptr; // the player's list holds the movie
        std::string className;
        std::int32_t id = -1;
    };

    ClientData* client() const { return m_client; }
    // The client, and no dialog.
    void setClient(ClientData* client);

    // Appends {kind, movie, the class name, -1}.
    void add(std::uint32_t kind, const char* className, NGFxGUI::GuiMovieBase* movie = nullptr);
    const std::vector<Entry>& entries() const { return m_entries; }
    // Forgets every dialog and the client.
    void clear();

private:
    ClientData* m_client = nullptr;
    std::vector<Entry> m_entries;
};

} // namespace Client
