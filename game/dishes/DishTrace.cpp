#include "game/dishes/DishTrace.h"

#include "game/core/Tracer.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PowerUp.h"
#include "game/dishes/Sushi.h"
#include "game/dishes/SushiRequestInfo.h"

namespace game {

void RegisterDishTraceSummaries() {
    Tracer::AddSummarizer([](const Payload& p, Tracer::Json& j) {
        const Sushi* s = p.As<Sushi>();
        if (!s) return false;
        const eng::GameObject* root = s->root();
        const eng::Vec2 pos = root ? root->transform().position() : eng::Vec2{};
        j["kind"] = "sushi";
        j["id"] = s->id;
        j["name"] = s->name;
        j["price"] = s->price;
        j["type"] = s->type;
        j["spot"] = SpotName(s->servingSpot);
        j["wasabi"] = s->hasWasabi;
        j["deadly"] = s->isDeadly;
        j["roll"] = s->isHosomaki;
        j["taps"] = s->tapCounter;
        j["swiped"] = s->isSwiped;
        j["dragged"] = s->alreadyDragged;
        j["x"] = Tracer::Round(pos.x);
        j["y"] = Tracer::Round(pos.y);
        return true;
    });
    Tracer::AddSummarizer([](const Payload& p, Tracer::Json& j) {
        const Paffe* paffe = p.As<Paffe>();
        if (!paffe) return false;
        const eng::GameObject* root = paffe->root();
        const eng::Vec2 pos = root ? root->transform().position() : eng::Vec2{};
        j["kind"] = "paffe";
        j["id"] = paffe->id;
        j["x"] = Tracer::Round(pos.x);
        j["y"] = Tracer::Round(pos.y);
        return true;
    });
    Tracer::AddSummarizer([](const Payload& p, Tracer::Json& j) {
        const SushiRequestInfo* r = p.AsRecord<SushiRequestInfo>();
        if (!r) return false;
        j["kind"] = "request";
        j["type"] = r->type;
        j["spot"] = SpotName(r->servingSpot);
        j["state"] = r->animationStateName;
        j["speed"] = Tracer::Round(r->entranceSpeed);
        return true;
    });
}

}  // namespace game
