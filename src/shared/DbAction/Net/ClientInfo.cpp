#include "shared/DbAction/Net/ClientInfo.h"

#include "services/serialization/Fields.h"

namespace Shared {

void ClientInfo::setName(const char16_t* units, int count)
{
    *this = ClientInfo{};
    name.assignChars(units, count);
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
