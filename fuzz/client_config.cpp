// "/ini/clientdata.dat" may come from an archive on disk rather than from the compiler. Reading
// it must never crash, read out of bounds or leak: damaged bytes end in the fatal report naming
// the file (or the archive's report of an unknown type or import). A file that is taken must
// answer the look-ups, hold only parameters with values, save again and load to the same bytes.
//
// The seeds are written by the target: MERCHANT_FUZZ_SEEDS=<folder> fuzz_client_config writes
// the bundled sources' configuration in every file version and leaves.
#include "FatalReports.h"

#include "client/ClientConfig.h"
#include "client/ClientConfigCompiler.h"
#include "client/ClientConfigData.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/BaseParameter.h"
#include "render/ParameterTypes.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"
#include "services/serialization/TypeLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Client::ClientConfig;
using Client::ClientConfigData;

volatile std::uint32_t g_sink;

std::string bundledSource(const char* name)
{
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> asVersion(const ClientConfigData& data, std::uint8_t version)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive archive(stream);
    archive.saveScalar(version);
    Serialization::FieldWriter writer(archive);
    ClientConfigData::fields(data, writer, version);
    return bytes;
}

void writeSeeds(const std::string& folder)
{
    const std::string sources[] = {bundledSource("contextparameter.ini"), bundledSource("client.ini"),
                                   bundledSource("critter.ini"), bundledSource("animation.ini"),
                                   bundledSource("subtitles.ini")};
    Client::ClientConfigCompiler::SourceTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = sources[i];
    }
    const ClientConfigData data = Client::ClientConfigCompiler::compile(texts);
    for (std::uint8_t version = 0; version <= ClientConfigData::kFileVersion; ++version) {
        const std::vector<std::uint8_t> bytes = asVersion(data, version);
        std::ofstream(folder + "/bundled-version-" + std::to_string(version), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// The look-ups with indices around the arrays' ends; every stored reference held.
void query(const ClientConfig& config)
{
    std::uint32_t sum = 0;
    const ClientConfigData& data = config.data;
    for (std::uint32_t i = 0; i < 20; ++i) {
        sum += config.getEventVideo(i, i % 2 == 0) != nullptr ? 1 : 0;
        sum += config.getRivalVideo(i, i % 2 == 0) != nullptr ? 1 : 0;
        sum += config.getTutorialSubtitles(i) != nullptr ? 1 : 0;
        sum += config.getAdvisorTipSubtitle(i) != nullptr ? 1 : 0;
        sum += config.getRivalSubtitle(i % 9, i) != nullptr ? 1 : 0;
    }
    for (std::uint32_t type = 0; type < 52; ++type) {
        sum += static_cast<std::uint32_t>(std::string(config.getConstructionEffect(type)).size());
    }
    if (data.contextParameters) {
        for (const auto& parameter : data.contextParameters->parameters()) {
            if (!parameter || !parameter->isValid()) {
                __builtin_trap(); // a set takes only parameters that hold their value
            }
        }
        auto copies = Core::makeRef<Render::StateSet>();
        config.cloneContextParameters(copies.get());
        sum += copies->count();
    }
    std::vector<Core::RefPtr<Client::ParameterSetting>> bound;
    config.bindDefaultTownSet(bound, data.contextParameters.get());
    sum += static_cast<std::uint32_t>(bound.size());
    for (const auto& [name, timeData] : config.timeDataByName) {
        if (!timeData) {
            __builtin_trap();
        }
        sum += static_cast<std::uint32_t>(timeData->values.size());
    }
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto* library = new Serialization::TypeLibrary();
    Serialization::TypeLibrary::replaceInstance(library);
    library->removeReference(); // the singleton's reference keeps it
    Render::registerParameterTypes(*library);
    ClientConfig::registerTypes();
    if (const char* folder = std::getenv("MERCHANT_FUZZ_SEEDS")) {
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Interned names of one input are not kept for the next.
    Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
    ClientConfig config;
    if (endsInFatalReport([&] { config.load(data, size); })) {
        if (config.isReady() || config.data.contextParameters) {
            __builtin_trap(); // a refused file leaves nothing behind
        }
        return 0;
    }
    if (!config.isReady()) {
        __builtin_trap();
    }
    query(config);
    const std::vector<std::uint8_t> once = config.data.save();
    ClientConfig again;
    if (endsInFatalReport([&] { again.load(once.data(), once.size()); })) {
        __builtin_trap(); // what the program writes, it must read
    }
    if (again.data.save() != once) {
        __builtin_trap();
    }
    return 0;
}
