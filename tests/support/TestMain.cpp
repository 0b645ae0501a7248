#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

namespace {

// An error in the log fails the test that logged it, unless the test asked to hear errors itself
// (it set a sink of its own): a fault a test did not mean to cause never passes quietly.
class FailOnUncaughtErrors : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        eng::Log::SetUncaughtErrorHook(
            [](const std::string& message) { ADD_FAILURE() << "error in the log: " << message; });
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        eng::Log::SetUncaughtErrorHook({});
        eng::Log::SetSink({});
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailOnUncaughtErrors);
    return RUN_ALL_TESTS();
}
