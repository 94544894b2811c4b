/*
 * Writes the configuration record to bytes and handles the two blocks with a layout of their own,
 * the rival videos and the colours. save puts the version byte in front and runs fields, which
 * calls the block writers or block loaders at their place in the stream. Each loader must consume
 * exactly what its writer produced, or the fields after it are read from the wrong position.
 */
#include "client/ClientConfigData.h"

#include "platform/kit/ArrayStreamWriter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/ErrorCodes.h"

namespace Client {

// Entry i belongs to colour kFirstColors + i, so the order must follow the Color enum from
// MinimapPlayer on.
const std::array<ConfigColor, ClientConfigData::kColorCount - ClientConfigData::kFirstColors>
    ClientConfigData::kDefaultLaterColors = {{
        {0.0f, 0.0f, 1.0f, 1.0f}, // minimap player
        {1.0f, 0.0f, 0.0f, 1.0f}, // minimap rival
        {1.0f, 1.0f, 1.0f, 1.0f}, // minimap town
        {0.0f, 1.0f, 1.0f, 1.0f}, // minimap highlight
        {1.0f, 1.0f, 0.0f, 0.0f}, // object highlight
    }};

std::vector<std::uint8_t> ClientConfigData::save() const
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive archive(stream, Serialization::BinaryOutArchive::Delivery::Staged);
    archive.saveScalar(kFileVersion);
    Serialization::FieldWriter writer(archive);
    // The version given here must equal the byte written above, since a reader uses that byte to
    // decide which fields follow.
    fields(*this, writer, kFileVersion);
    archive.finish();
    return bytes;
}

void ClientConfigData::saveRivalVideos(const ClientConfigData& self, Serialization::FieldWriter& v)
{
    // With 8 rivals of 2 clips, the block holds 9 counts and 16 names.
    v.archive().saveScalar(static_cast<std::uint32_t>(kRivals));
    for (const auto& clips : self.rivalVideos) {
        v.archive().saveScalar(static_cast<std::uint32_t>(kRivalClips));
        for (const std::string& clip : clips) {
            v.as(clip, Serialization::Stored<Serialization::ShortText>{});
        }
    }
}

void ClientConfigData::loadRivalVideos(ClientConfigData& self, Serialization::FieldReader& v)
{
    Serialization::BinaryInArchive& in = v.archive();
    const auto rivals = in.loadScalar<std::uint32_t>();
    if (!in.failed() && rivals > kRivals) {
        in.refuse(Serialization::LoadError::Malformed, Serialization::kSerializationErrorCode,
                  "Client::ClientConfigData::rivalVideos", "more rivals than the configuration holds");
    }
    // Fewer rivals or clips than the record holds are accepted, and the remaining names stay as
    // they were.
    for (std::uint32_t rival = 0; rival < rivals && !in.failed(); ++rival) {
        const auto clips = in.loadScalar<std::uint32_t>();
        if (!in.failed() && clips > kRivalClips) {
            in.refuse(Serialization::LoadError::Malformed, Serialization::kSerializationErrorCode,
                      "Client::ClientConfigData::rivalVideos", "more clips of a rival than the configuration holds");
        }
        for (std::uint32_t clip = 0; clip < clips && !in.failed(); ++clip) {
            v.as(self.rivalVideos[rival][clip], Serialization::Stored<Serialization::ShortText>{});
        }
    }
}

void ClientConfigData::saveColors(const ClientConfigData& self, Serialization::FieldWriter& v)
{
    v.archive().saveScalar(kColorBlockVersion);
    for (const ConfigColor& color : self.colors) {
        v.field(color);
    }
}

void ClientConfigData::loadColors(ClientConfigData& self, Serialization::FieldReader& v)
{
    const auto blockVersion = v.archive().loadScalar<std::uint8_t>();
    for (std::size_t color = 0; color < kFirstColors; ++color) {
        v.field(self.colors[color]);
    }
    for (std::size_t color = kFirstColors; color < kColorCount; ++color) {
        // A version 0 block ends after the first eight colours, so reading on would take bytes of
        // the next field. The other five then come from the defaults.
        if (blockVersion != 0) {
            v.field(self.colors[color]);
        } else {
            self.colors[color] = kDefaultLaterColors[color - kFirstColors];
        }
    }
}

} // namespace Client
