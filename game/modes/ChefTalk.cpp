/*
 * Moves the chef's mouth for a short time by swapping two head sprites. Start finds the head
 * through the game manager, Update picks the face from the time passed, and Show changes nothing
 * when the head or sprite is missing.
 */
#include "game/modes/ChefTalk.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/gamestate/GameManager.h"

namespace game {

void ChefTalk::Start() {
    GameManager* gm = GameManager::current;
    ChefServeAnimationScript* chef = gm ? gm->chef.Get() : nullptr;
    eng::GameObject* head = chef ? chef->gameObject()->FindChild(kHeadChild) : nullptr;
    _head = head ? head->GetComponent<eng::SpriteRenderer>() : nullptr;
    _rest = eng::Sprites::Load("Sprites/Chef/Head");
    _talk = eng::Sprites::Load("Sprites/Chef/HeadTalk");
    _startedAt = eng::Time::time;
    _talking = true;
}

void ChefTalk::Update() {
    if (!_talking) return;
    const double t = eng::Time::time - _startedAt;
    if (t >= kTalkSeconds) {
        _talking = false;
        Show(_rest);
        return;
    }
    // Even steps open the mouth, odd ones close it: 0.10 s is step 0 and open, 0.20 s is step 1
    // and closed.
    const bool open = static_cast<long>(std::floor(t / kFlapSeconds)) % 2 == 0;
    Show(open ? _talk : _rest);
}

void ChefTalk::OnDestroy() {
    // A box removed in mid-talk would otherwise leave the mouth open.
    if (_talking) Show(_rest);
}

void ChefTalk::Show(const eng::Sprite* face) {
    eng::SpriteRenderer* r = _head.Get();
    if (!r || !face) return;
    // Only his two plain faces are ours to swap; a smile belongs to the serving animation.
    if (r->sprite != _rest && r->sprite != _talk) return;
    r->sprite = face;
}

}  // namespace game
