#include <gtest/gtest.h>

#include "engine/render/RenderDevice.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UIFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

class MadeWhenShown : public test::UIFixture {
  protected:
    void SetUp() override {
        UIFixture::SetUp();
        render.drawEveryFrame = true;
        render.holdLoads = true;
        eng::World::Get().AddSystem(&render);
    }
    eng::Image* Picture(const char* name, eng::Vec2 size, eng::GameObject* parent = nullptr) {
        auto* img = AddElement<eng::Image>(name, {}, size, parent);
        img->sprite = eng::Sprites::Load("Sprites/Test/Box71x62");
        return img;
    }
};

// A menu parked hidden is made with the scene; a screen that opens on an event waits for the
// picture held as it opens, and is then drawn without rasterising or allocating.
TEST_F(MadeWhenShown, AHiddenScreenIsRasterisedInThePictureHeldAsItOpensNotWithTheScene) {
    eng::GameObject* parked = Picture("parked", {300.0f, 200.0f})->gameObject();
    parked->SetActive(false);
    eng::GameObject* screen = Create("screen", canvas->gameObject());
    screen->AddComponent<eng::RectTransform>()->Stretch();
    Picture("paper", {640.0f, 480.0f}, screen);
    screen->madeWhenShown = true;
    screen->SetActive(false);

    render.AfterSceneLoad();
    Step(1);
    while (render.HoldFrame()) {
    }
    const uint64_t ahead = eng::RenderDevice::rasterCount();
    parked->SetActive(true);
    Step(1);
    EXPECT_EQ(eng::RenderDevice::rasterCount(), ahead);  // made ahead
    parked->SetActive(false);

    screen->SetActive(true);
    eng::RenderSystem::PrepareBeforeNextPicture();
    Step(1);
    EXPECT_TRUE(render.holding());
    EXPECT_EQ(eng::RenderDevice::rasterCount(), ahead);  // not made in a drawn frame
    int held = 0;
    while (render.HoldFrame()) ASSERT_LT(++held, 2000);
    EXPECT_GT(held, 0);
    const uint64_t made = eng::RenderDevice::rasterCount();
    EXPECT_GT(made, ahead);
    test::AllocationCounter counter;
    render.Render();
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(eng::RenderDevice::rasterCount(), made);
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
