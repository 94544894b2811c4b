#include "shared/DbAction/Net/ClientInfo.h"

#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

void ClientInfo::setName(const char16_t* units, int count)
{
    *this = ClientInfo{};
    name.assignChars(units, count);
}

void saveNetClientInfo(Serialization::BinaryOutArchive& archive, const ClientInfo& info)
{
    archive.saveScalar(info.peerId);
    archive.writeInt8(0);
    ActionWriter::writeWideText(archive, info.name);
    archive.saveScalar(info.traderId);
    archive.saveScalar(info.avatar);
    archive.saveScalar(info.ping);
    archive.saveScalar(info.speedFlag);
    archive.saveScalar(info.observing);
    archive.saveScalar(info.tradeTown);
    archive.saveScalar(info.voice);
    archive.saveScalar(info.valueH);
}

void loadNetClientInfo(Serialization::BinaryInArchive& archive, ClientInfo& info)
{
    info.peerId = archive.loadScalar<std::uint64_t>();
    archive.loadScalar<std::int8_t>();
    ActionReader::readWideText(archive, info.name);
    info.traderId = archive.loadScalar<std::uint32_t>();
    info.avatar = archive.loadScalar<std::uint8_t>();
    info.ping = archive.loadScalar<std::uint32_t>();
    info.speedFlag = archive.loadScalar<std::uint8_t>();
    info.observing = archive.loadScalar<std::uint8_t>();
    info.tradeTown = archive.loadScalar<std::uint8_t>();
    info.voice = archive.loadScalar<std::uint32_t>();
    info.valueH = archive.loadScalar<std::uint32_t>();
}

} // namespace Shared
