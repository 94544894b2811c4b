/*
 * Resets, names, shortens and serializes a player's entry; saving and loading share
 * ClientInfo::fields, which keeps their field order the same.
 */
#include "shared/DbAction/Net/ClientInfo.h"

#include "services/serialization/Fields.h"

#include <string>
#include <string_view>

namespace Shared {

void ClientInfo::setName(const char16_t* units, int count)
{
    *this = ClientInfo{};
    name.assignChars(units, count);
}

void ClientInfo::capName()
{
    const std::u16string_view text = name.view();
    if (text.size() <= static_cast<std::size_t>(kMaxNameChars)) {
        return;
    }
    std::size_t keep = static_cast<std::size_t>(kMaxNameChars);
    // A high surrogate as the last kept unit would lose its other half: with a pair across units
    // 16 and 17, only 15 units stay.
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) {
        --keep;
    }
    // Copied first because text views the name that assignChars() overwrites.
    const std::u16string kept(text.substr(0, keep));
    name.assignChars(kept.data(), static_cast<int>(kept.size()));
}

void saveNetClientInfo(Serialization::BinaryOutArchive& archive, const ClientInfo& info)
{
    Serialization::FieldWriter writer(archive);
    ClientInfo::fields(info, writer, 0);
}

void loadNetClientInfo(Serialization::BinaryInArchive& archive, ClientInfo& info)
{
    Serialization::FieldReader reader(archive);
    ClientInfo::fields(info, reader, 0);
}

} // namespace Shared
