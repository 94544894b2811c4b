#pragma once
// A type library holding the sample records, and a check that no sample record outlives the
// test.
#include "support/SampleRecords.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <memory>

namespace SharedTest {

class SampleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Samples::g_live = 0;
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        Samples::registerSampleRecords(*Serialization::TypeLibrary::instance());
    }
    void TearDown() override
    {
        m_singletons.reset();
        EXPECT_EQ(Samples::g_live, 0) << "sample records outlived the test";
    }

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

} // namespace SharedTest
