#pragma once
// Stand-in for the client's registry of mission text objects until the missions' client side
// registers them: an owner and a map from the text class name to its object.

#include "client/Interim/MissionText.h"
#include "core/RefPtr.h"

#include <map>
#include <string>
#include <string_view>

namespace Client {

class ClientData;

class MissionTextRegistry {
public:
    // The client that registered the texts; none before and after.
    ClientData* owner() const { return m_owner; }
    void setOwner(ClientData* owner) { m_owner = owner; }

    // Registers the text classes of every mission under their names for the client; the
    // missions' client side fills it, until then it only takes the owner.
    void registerTexts(ClientData* owner);
    // Registers the object under the name, replacing an earlier one.
    void add(std::string_view name, Core::RefPtr<MissionText> text);
    // None when the name is not registered.
    MissionText* find(std::string_view name) const;
    // Releases every object and clears the owner.
    void releaseAll();
    std::size_t size() const { return m_texts.size(); }

private:
    ClientData* m_owner = nullptr;
    std::map<std::string, Core::RefPtr<MissionText>, std::less<>> m_texts;
};

} // namespace Client
