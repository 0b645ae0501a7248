/*
 * Checks how the orthographic camera is fitted to the shape of the screen and when it shakes. The
 * tests write pixel sizes straight into the main camera, add the component to a new object and
 * step a frame before reading the result. The shake test builds a small animator controller of its
 * own and fires the table's event through the EventManager.
 */
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Motion.h"
#include "game/frontend/ScalableCamera.h"
#include "tests/support/GameWorld.h"

namespace {

// One screen shape in pixels, with the half height in world units the camera should end up with.
struct ScreenCase {
    const char* name;
    int width;
    int height;
    float size;
};

class ScalableCameraFit : public test::GameWorld, public ::testing::WithParamInterface<ScreenCase> {};

// Narrower than 9:16 sees more height; 9:16 and anything wider keep half a height of 5.
TEST_P(ScalableCameraFit, KeepsAtLeastTheReferenceWidthInView) {
    const ScreenCase& c = GetParam();
    eng::Camera& cam = eng::Camera::main();
    cam.pixelWidth = c.width;
    cam.pixelHeight = c.height;
    Create("Main Camera")->AddComponent<game::ScalableCamera>();
    Step();
    EXPECT_NEAR(cam.orthographicSize, c.size, 1e-3f);
    // 5.625 is the full width at 9:16: twice the half height of 5, times 0.5625.
    EXPECT_GE(cam.halfWidth() * 2.0f, 5.625f - 1e-3f);
}

// Tall is the one case that grows: 1080 / 2340 is about 0.4615, and 0.5625 / 0.4615 * 5 gives
// about 6.094.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScalableCameraFit,
    ::testing::Values(ScreenCase{"Reference", 1080, 1920, 5.0f},
                      ScreenCase{"Tall", 1080, 2340, 0.5625f / (1080.0f / 2340.0f) * 5.0f},
                      ScreenCase{"Landscape", 1920, 1080, 5.0f}, ScreenCase{"Square", 800, 800, 5.0f}),
    [](const auto& info) { return std::string(info.param.name); });

class ScalableCameraResize : public test::GameWorld {};

TEST_F(ScalableCameraResize, AResizedWindowIsFittedAgain) {
    eng::Camera& cam = eng::Camera::main();
    Create("Main Camera")->AddComponent<game::ScalableCamera>();
    Step();
    ASSERT_FLOAT_EQ(cam.orthographicSize, 5.0f);
    // The same shape as the Tall case at half the pixels, so the size goes from 5 to about 6.094
    // with no new component added.
    cam.pixelWidth = 540;
    cam.pixelHeight = 1170;
    Step();
    EXPECT_NEAR(cam.orthographicSize, 0.5625f / (540.0f / 1170.0f) * 5.0f, 1e-3f);
}

// The table's landing shakes the camera, unless the player asked for a still screen.
TEST_F(ScalableCameraResize, TheTableShakesTheCameraUnlessMotionIsReduced) {
    auto c = std::make_shared<eng::AnimatorController>("MainCamera");
    c->AddState(game::states::Still);
    c->AddState(game::states::CameraTrembling, std::make_shared<eng::AnimationClip>("Shake", 0.5f));
    c->SetDefaultState(game::states::Still);
    for (bool reduced : {false, true}) {
        game::motion::reduced = reduced;
        eng::GameObject* cam = Create("Main Camera");
        cam->AddComponent<eng::Animator>()->SetController(c);
        cam->AddComponent<game::ScalableCamera>();
        Step();
        game::EventManager::TriggerEvent(game::events::WoodenTableSpawned);
        Step();
        EXPECT_EQ(cam->GetComponent<eng::Animator>()->IsInState(game::states::CameraTrembling), !reduced);
        // Each pass removes its camera, so the next event meets only the one made for that pass.
        eng::Destroy(cam);
        Step();
    }
    // The loop ends with the flag true, and it outlives this test's objects.
    game::motion::reduced = false;
}

}  // namespace
