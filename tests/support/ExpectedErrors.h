#pragma once
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace test {

// For a test that provokes errors on purpose: while it lives, errors are kept here instead of
// failing the test (other lines are dropped), so the test can check it got the ones it meant.
class ExpectedErrors {
  public:
    ExpectedErrors() {
        eng::Log::SetSink([this](eng::LogLevel level, const std::string& message) {
            if (level == eng::LogLevel::Error) _errors.push_back(message);
        });
    }
    ~ExpectedErrors() { eng::Log::SetSink({}); }
    ExpectedErrors(const ExpectedErrors&) = delete;
    ExpectedErrors& operator=(const ExpectedErrors&) = delete;

    const std::vector<std::string>& errors() const { return _errors; }
    // An error containing `text` was logged.
    bool Saw(const std::string& text) const {
        for (const std::string& e : _errors)
            if (e.find(text) != std::string::npos) return true;
        return false;
    }

  private:
    std::vector<std::string> _errors;
};

}  // namespace test
