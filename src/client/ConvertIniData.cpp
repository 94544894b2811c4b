/*
 * Hands the conversion to a new ClientConfigHandle; neither the node nor the record is used here.
 * The target name is fixed, whatever the source is called.
 */
#include "client/ConvertIniData.h"

#include "client/ClientConfig.h"
#include "client/ClientConfigHandle.h"

namespace Client {

ConvertIniData::ConvertIniData() { ClientConfig::registerTypes(); }

Core::RefPtr<Core::FsHandle> ConvertIniData::convert(const Core::FsNode&, Core::FsConversionRecord&)
{
    // adopt takes over the reference the new object starts with, without adding another.
    return Core::RefPtr<Core::FsHandle>::adopt(new ClientConfigHandle());
}

void ConvertIniData::targetNames(std::string_view, std::vector<std::string>& names) { names.emplace_back(kTargetName); }

} // namespace Client
