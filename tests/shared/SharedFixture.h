#pragma once
// A string database and type library of the test's own, and ini documents parsed from text.
#include "core/IniDocument.h"
#include "core/StringDatabase.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"
#include "shared/Data/Files/IniValues.h"
#include "support/Singletons.h"

#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

namespace SharedTest {

class SharedFixture : public ::testing::Test {
protected:
    void SetUp() override { m_singletons = std::make_unique<TestSupport::FreshSingletons>(); }
    void TearDown() override
    {
        m_documents.clear();
        m_singletons.reset();
    }

    // The values of an ini text; valid for the test.
    const Shared::IniValues& ini(const std::string& text)
    {
        auto& document = m_documents.emplace_back(std::make_unique<Core::IniDocument>());
        document->parse(text.size(), text.c_str());
        return m_values.emplace_back(*document);
    }

    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A structure as the cache holds it: its layout byte, then its fields.
    template <class T>
    static std::vector<std::uint8_t> cacheBytes(const T& structure)
    {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive archive(stream);
        Serialization::FieldWriter(archive).field(structure);
        return bytes;
    }

    // The structure's fields as an older layout held them, behind that layout's byte.
    template <class T>
    static std::vector<std::uint8_t> cacheBytes(const T& structure, std::uint8_t layout)
    {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive archive(stream);
        Serialization::FieldWriter writer(archive);
        writer.version(layout);
        T::fields(structure, writer, layout);
        return bytes;
    }

    // Reads cache bytes into a fresh structure as checked input: whether they were taken whole.
    template <class T>
    static bool fromCacheBytes(const std::vector<std::uint8_t>& bytes, T& structure)
    {
        kit::MemoryStreamReader stream(bytes.data(), bytes.size());
        Serialization::BinaryInArchive archive(stream, Serialization::ReadMode::Checked);
        Serialization::FieldReader(archive).field(structure);
        return !archive.failed() && archive.remaining() == 0;
    }

    static std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
    std::deque<std::unique_ptr<Core::IniDocument>> m_documents;
    std::deque<Shared::IniValues> m_values;
};

} // namespace SharedTest
