/*
 * Builds the "GameOver" scene object by object, and separately the large fugu picture that another
 * scene shows at the moment of death. BuildDeathScene sets up the hosts, camera, backdrop, ground
 * and trigger zone before the falling stone, then gives StartWritingsGameOver on the stone its
 * words, prompt, audio player and touch controller. The touch controller and the animators of the
 * words and the prompt start switched off, waiting to be turned on as the fall goes on. The
 * animators here run on unscaled time, so slowing or stopping the game's clock does not hold them
 * back.
 */
#include "content/DeathScene.h"

#include <memory>

#include "content/Build.h"
#include "content/FrontendContent.h"
#include "content/ScreensLayout.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Motion.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/PressToContinueScript.h"
#include "game/frontend/ReturnHomeFromDeath.h"
#include "game/frontend/StartWritingsGameOver.h"
#include "game/input/TouchController.h"
#include "game/modes/FatalFugu.h"
#include "game/persistence/PrefsManager.h"
#include "game/persistence/TextTable.h"
#include "game/services/AdShowScript.h"

namespace content {

using eng::AnimProperty;
using eng::Interpolation;
using eng::Vec2;

namespace {

constexpr float kDeathDragThreshold = 0.4f;  // the game's, so a shaky tap is still a tap
constexpr Vec2 kBackdropSize{14.0f, 24.0f};  // wider and taller than any window
constexpr float kWritingTextY = -0.1f;       // on the stone's face, under the fugu mark
const eng::Color kInk = eng::Color::Hex("#2b2b2b");
const eng::Color kPaper = eng::Color::Hex("#f4ecd8");

// The RectTransform goes on first to give the text its box, and the text shrinks when a
// translation is too long for it. Callers rely on the returned component to set the words or the
// starting alpha.
eng::Text* WorldText(eng::GameObject* g, Vec2 box, float size, eng::Color colour, int order) {
    g->AddComponent<eng::RectTransform>()->sizeDelta = box;
    auto* t = g->AddComponent<eng::Text>();
    t->fontSize = size;
    t->color = colour;
    t->shrinkToFit = true;
    t->sortingOrder = order;
    return t;
}

// Once the stone has passed the zone its words glow and it sways a little on its way down.
std::shared_ptr<const eng::AnimatorController> WritingController() {
    // Built on the first call and shared afterwards, so a later visit to the scene reuses the same
    // clips.
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto glow = Clip("WritingGlow", 1.6f, true);
        AddScaleBreath(*glow, "", Vec2{1.0f, 1.0f}, Vec2{1.08f, 1.08f});
        // The first and last keys equal kInk, the colour the words are created with, so neither
        // the start of the glow nor its loop shows a jump. The purple peak at 0.8 s falls together
        // with the largest scale, since AddScaleBreath puts its full size at half of 1.6 s.
        glow->AddCurve("", AnimProperty::Color, Interpolation::EaseInOut)
            .Key(0.0f, eng::Color::Hex("#2b2b2b"))
            .Key(0.8f, eng::Color::Hex("#7a2a8a"))
            .Key(1.6f, eng::Color::Hex("#2b2b2b"));
        auto c = std::make_shared<eng::AnimatorController>("Writing");
        c->AddState(game::states::Glow, glow);
        return c;
    }();
    return controller;
}

// The prompt fades in when the stone lands, then breathes.
std::shared_ptr<const eng::AnimatorController> PromptController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto appear = Clip("PromptAppear", 0.35f);
        // The empty path is the paper that carries the animator and "Text" is its child. Each
        // needs its own alpha curve because they are separate drawables.
        appear->AddCurve("", AnimProperty::Alpha).Key(0.0f, 0.0f).Key(0.35f, 1.0f);
        appear->AddCurve("Text", AnimProperty::Alpha).Key(0.0f, 0.0f).Key(0.35f, 1.0f);
        auto breathe = Clip("PromptBreathe", 1.4f, true);
        AddScaleBreath(*breathe, "", Vec2{1.0f, 1.0f}, Vec2{1.06f, 1.06f});
        // A single key holds the paper opaque while only the label dims to 0.55 and comes back.
        breathe->AddCurve("", AnimProperty::Alpha).Key(0.0f, 1.0f);
        breathe->AddCurve("Text", AnimProperty::Alpha, Interpolation::EaseInOut)
            .Key(0.0f, 1.0f)
            .Key(0.7f, 0.55f)
            .Key(1.4f, 1.0f);
        auto c = std::make_shared<eng::AnimatorController>("Prompt");
        c->AddState(game::states::Appear, appear);
        c->AddState(game::states::Breathe, breathe);
        // An exit time of 1 means the end of the clip, so breathing takes over after 0.35 s.
        // Nothing leads back, so the prompt breathes until the scene ends.
        c->AddTransition(game::states::Appear, game::states::Breathe).WithExitTime(1.0f);
        return c;
    }();
    return controller;
}

// Returns the stone and hands its text child back through `words`, because the caller wires the
// two to the script separately.
eng::GameObject* BuildWriting(eng::GameObject*& words) {
    eng::GameObject* stone = eng::CreateGameObject("Writing");
    stone->transform().SetPosition(death::kWritingStart);
    stone->layer = death::kWritingLayer;
    AddSprite(stone, "Sprites/Death/Writing", death::kWritingOrder);
    words = Child(stone, "Words", {0.0f, kWritingTextY});
    game::TextTable texts;
    texts.ParseDialogues("Text/UI_Text", "UI_ID");
    eng::Text* t = WorldText(words, {116.0f, 100.0f}, 46.0f, kInk, death::kWritingText);
    t->text = texts.Get("go_gameover");
    AddBox(stone, {0.0f, 0.0f}, death::kWritingSize);
    auto* body = stone->AddComponent<eng::Rigidbody2D>();
    // Without this a bump on landing could tip the stone and its words over.
    body->SetFreezeRotation(true);
    auto* a = words->AddComponent<eng::Animator>();
    a->SetController(WritingController());
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    // While the animator is disabled the words keep their plain ink colour and size; enabling it
    // starts the glow.
    a->SetEnabled(false);
    return stone;
}

// Returns the tag rather than its "Prompt" parent, because the tag holds the animator that has to
// be enabled. The child must keep the name "Text", which the clips use as a path.
eng::GameObject* BuildPrompt() {
    eng::GameObject* tag = Child(eng::CreateGameObject("Prompt"), "Tag", death::kPrompt);
    eng::SpriteRenderer* paper = AddSprite(tag, "Sprites/Death/Prompt", death::kPromptOrder);
    paper->color.a = 0.0f;  // shown when the stone lands
    eng::GameObject* label = Child(tag, "Text", {0.14f, -0.01f});
    eng::Text* t = WorldText(label, {285.0f, 70.0f}, 56.0f, kInk, death::kPromptText);
    // Paper and label both start at alpha 0, the first key of the fade, so nothing flashes before
    // the animator is enabled or when it starts.
    t->color.a = 0.0f;
    label->AddComponent<game::PressToContinueScript>();
    auto* a = tag->AddComponent<eng::Animator>();
    a->SetController(PromptController());
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    a->SetEnabled(false);
    return tag;
}

// The curve writes absolute local positions, so its keys are built from kGhost; a bare offset
// would pull the ghost to the origin. Halfway, at 1.5 s, it is 0.35 higher and 0.1 to the left,
// tilted from -6 to 6 degrees, and it ends as it began so the loop is smooth.
void BuildGhost() {
    eng::GameObject* ghost = Child(eng::CreateGameObject("Ghost"), "Fugu", death::kGhost);
    AddSprite(ghost, "Sprites/Death/Ghost", death::kGhostOrder);
    auto drift = Clip("GhostDrift", 3.0f, true);
    drift->AddCurve("", AnimProperty::LocalPosition, Interpolation::EaseInOut)
        .Key(0.0f, death::kGhost)
        .Key(1.5f, death::kGhost + Vec2{-0.1f, 0.35f})
        .Key(3.0f, death::kGhost);
    drift->AddCurve("", AnimProperty::LocalRotation, Interpolation::EaseInOut)
        .Key(0.0f, -6.0f)
        .Key(1.5f, 6.0f)
        .Key(3.0f, -6.0f);
    auto c = std::make_shared<eng::AnimatorController>("Ghost");
    c->AddState(game::states::Drift, drift);
    auto* a = ghost->AddComponent<eng::Animator>();
    a->SetController(c);
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
}

}  // namespace

void RegisterDeathScene() {
    eng::SceneManager::RegisterScene("GameOver", BuildDeathScene);
}

// The plate that killed: a fugu on its 100-yen plate with the skull mark, left on the ground.
void BuildFuguPlate() {
    // The tilt is on the root, so plate, fugu and skull lean as one. The rising orders keep the
    // fugu over the plate and the skull over both.
    eng::GameObject* root = eng::CreateGameObject("FuguPlate");
    root->transform().SetPosition(death::kFuguPlate);
    root->transform().SetRotation(-6.0f);
    AddSprite(Child(root, "Plate"), "Sprites/Dishes/100yen", death::kFuguPlateOrder);
    AddSprite(Child(root, "Fugu", {0.0f, 0.04f}), "Sprites/Items/DeadlyFugu", death::kFuguPlateOrder + 1);
    AddSprite(Child(root, "Skull", {0.22f, 0.21f}), "Sprites/Items/DeadlySkull", death::kFuguPlateOrder + 2);
}

// The fatal fugu shown large over the purple fade. Reference pixels from the screen's centre.
constexpr float kFatalSize = 700.0f;
// Seconds the picture takes to grow from 0.35 to full size.
constexpr float kFatalPop = 0.16f;
constexpr float kFatalHold = 0.75f;  // seconds on screen, real time: the purple covers at 0.33
// The fade runs from kFatalHold to here, 0.35 s.
constexpr float kFatalGone = 1.1f;

// The canvas sits one order above the scene fader, otherwise the purple would cover the picture.
// The clip finds its targets by child index: "0" is the group, then "0/0" the plate, "0/1" the
// fugu and "0/2" the skull.
eng::GameObject* BuildFatalFugu() {
    eng::GameObject* root = eng::CreateGameObject("FatalFugu");
    root->AddComponent<eng::Canvas>()->sortingOrder = ui::kSceneFaderOrder + 1;
    root->AddComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* group = UiChild(root, "Picture");
    group->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, 60.0f}, {kFatalSize, kFatalSize});
    auto place = [group](const char* name, const char* sprite, Vec2 at, Vec2 size) {
        eng::GameObject* g = UiChild(group, name);
        g->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, at, size);
        AddImage(g, sprite)->preserveAspect = true;
    };
    // The order of these three calls sets the indices used in the clip's paths, so swapping two
    // would make the wrong part throb.
    place("Plate", "Sprites/Dishes/100yen", {0.0f, -40.0f}, {672.0f, 336.0f});
    place("Fugu", "Sprites/Items/DeadlyFugu", {0.0f, 0.0f}, {504.0f, 392.0f});
    place("Skull", "Sprites/Items/DeadlySkull", {190.0f, 170.0f}, {250.0f, 250.0f});
    // With motion reduced it grows without the jolt.
    static const auto make = [](bool calm) {
        auto show = Clip("FatalFuguShow", kFatalGone + 0.1f);
        show->AddCurve("0", AnimProperty::LocalScale,
                       calm ? Interpolation::EaseInOut : Interpolation::EaseOutBack)
            .Key(0.0f, Vec2{0.35f, 0.35f})
            .Key(kFatalPop, Vec2{1.0f, 1.0f});
        // The jolt swings from -10 degrees past upright to 4 at 0.16 s and settles at 0.3 s. In
        // the calm variant all keys are 0, so the picture stays level.
        show->AddCurve("0", AnimProperty::LocalRotation, Interpolation::EaseInOut)
            .Key(0.0f, calm ? 0.0f : -10.0f)
            .Key(kFatalPop, calm ? 0.0f : 4.0f)
            .Key(0.3f, 0.0f);
        for (const char* part : {"0/0", "0/1", "0/2"})
            show->AddCurve(part, AnimProperty::Alpha, Interpolation::EaseInOut)
                .Key(0.0f, 1.0f)
                .Key(kFatalHold, 1.0f)
                .Key(kFatalGone, 0.0f);
        // The skull throbs once more as the purple closes in.
        show->AddCurve("0/2", AnimProperty::LocalScale, Interpolation::EaseInOut)
            .Key(0.0f, Vec2{1.0f, 1.0f})
            .Key(0.25f, Vec2{1.0f, 1.0f})
            .Key(0.4f, Vec2{1.25f, 1.25f})
            .Key(0.55f, Vec2{1.0f, 1.0f});
        // Sent at 1.2 s, 0.1 s after the parts have faded out completely, so whatever reacts to it
        // does not cut the fade short.
        show->AddEvent(kFatalGone + 0.1f, game::messages::OnAnimationEnd);
        auto c = std::make_shared<eng::AnimatorController>("FatalFugu");
        // The default state has no clip and no transition leads out of it, so Show must be started
        // by name.
        c->AddState(game::states::Hidden);
        c->AddState(game::states::Show, show);
        c->SetDefaultState(game::states::Hidden);
        return std::shared_ptr<const eng::AnimatorController>(c);
    };
    static const std::shared_ptr<const eng::AnimatorController> jolting = make(false), calm = make(true);
    auto* a = root->AddComponent<eng::Animator>();
    // The setting is read when the object is built; changing it later does not swap the controller
    // here.
    a->SetController(game::motion::reduced ? calm : jolting);
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    root->AddComponent<game::FatalFugu>();
    return root;
}

void BuildDeathScene() {
    CreateSceneHosts();
    eng::CreateGameObject("Main Camera")->AddComponent<eng::CameraRig>();
    // The backdrop's box fills the whole view to catch taps, so the stone would start inside it
    // and collide if the layers were not kept apart.
    eng::Physics2D::IgnoreLayerCollision(death::kWritingLayer, death::kBackdropLayer);
    // No tap counts until the writing has landed.
    eng::GameObject* touches = eng::CreateGameObject("TouchController");
    touches->AddComponent<game::TouchController>();
    // The threshold is a static member, so it is set for the class and not just for this object.
    game::TouchController::dragThreshold = kDeathDragThreshold;
    touches->SetActive(false);

    AddSprite(eng::CreateGameObject("Room"), "Sprites/Death/Background", death::kRoom);
    eng::GameObject* backdrop = eng::CreateGameObject("Backdrop");
    backdrop->layer = death::kBackdropLayer;
    AddBox(backdrop, {0.0f, 0.0f}, kBackdropSize);
    backdrop->AddComponent<game::ReturnHomeFromDeath>();
    BuildGhost();
    BuildFuguPlate();

    eng::GameObject* ground = eng::CreateGameObject("Ground");
    ground->tag = game::StartWritingsGameOver::kGroundTag;
    ground->transform().SetPosition(death::kGround);
    AddSprite(ground, "Sprites/Death/Ground", death::kGroundOrder);
    // The solid part reaches from the picture's bottom edge up to kGroundTop, which need not be
    // the picture's top. For instance, with a centre at -4, a height of 3 and a top at -3, the
    // bottom is -5.5 and the box 2.5 high. Its offset is then -0.25, so it spans -5.5 to -3.
    const float groundHeight = death::kGroundTop - (death::kGround.y - death::kGroundSize.y * 0.5f);
    AddBox(ground, {0.0f, death::kGroundTop - death::kGround.y - groundHeight * 0.5f},
           {death::kGroundSize.x * 2.0f, groundHeight});
    // A tap on the mound goes home too.
    ground->AddComponent<game::ReturnHomeFromDeath>();

    eng::GameObject* zone = eng::CreateGameObject("TriggerZone");
    zone->tag = game::StartWritingsGameOver::kTriggerTag;
    zone->transform().SetPosition(death::kTriggerZone);
    // As a trigger the zone reports the stone passing without stopping it, so the stone goes on to
    // the ground.
    AddBox(zone, {0.0f, 0.0f}, death::kTriggerSize)->SetIsTrigger(true);

    eng::GameObject* words = nullptr;
    eng::GameObject* stone = BuildWriting(words);
    eng::GameObject* prompt = BuildPrompt();
    eng::GameObject* audio = BuildAudioPlayer();

    // The script sits on the stone because that object has the body and collider that meet the
    // zone and the ground.
    auto* writing = stone->AddComponent<game::StartWritingsGameOver>();
    writing->gameover = words;
    writing->tocca = prompt;
    // BuildAudioPlayer may return null, in which case the script is given no player.
    writing->audioPlayer = audio ? audio->GetComponent<game::AudioPlayer>() : nullptr;
    writing->touchController = touches;
}

}  // namespace content
