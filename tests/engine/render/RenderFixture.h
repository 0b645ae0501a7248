#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestWorld.h"

namespace test {

// The test sprites live beside the tests, wherever the binary is run from (__FILE__ may be relative
// to the build folder when the compiler is run through a cache).
inline std::string TestDataDir() {
    return (std::filesystem::path(SUSHI_SOURCE_DIR) / "tests" / "data").string();
}

// A blank engine with the test sprites, the reference camera and a headless renderer at the
// reference size; records warnings.
class RenderFixture : public TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        eng::Camera::main().Reset();
        eng::Input::Clear();
        eng::Assets::SetRoots({TestDataDir()});
        eng::Sprites::Clear();
        eng::Log::ResetOnce();
        eng::Log::SetSink([this](eng::LogLevel level, const std::string& msg) {
            if (level >= eng::LogLevel::Warning) warnings.push_back(msg);
        });
        ASSERT_TRUE(render.OpenHeadless(1080, 1920));
    }
    void TearDown() override {
        TestWorld::TearDown();  // objects go first: their textures belong to the renderer
        render.Close();
        eng::Log::SetSink({});
        eng::Sprites::Clear();
        eng::Camera::main().Reset();
        eng::Input::Clear();
    }
    std::string OutputPath(const std::string& name) const { return test::ScreenshotPath(name); }

    eng::RenderSystem render;
    std::vector<std::string> warnings;
};

}  // namespace test
