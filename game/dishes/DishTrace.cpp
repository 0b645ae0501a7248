/*
 * Registers functions that write a plate, a power-up or a serving request as JSON fields for the
 * trace. Each asks the payload for its own type and returns false before writing anything if it
 * gets none, so the tracer can go on to the next; true ends the search.
 */
#include "game/dishes/DishTrace.h"

#include "game/core/Tracer.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PowerUp.h"
#include "game/dishes/Sushi.h"
#include "game/dishes/SushiRequestInfo.h"

namespace game {

// Each call appends the functions again, so one call is enough until ClearHooks empties the list.
void RegisterDishTraceSummaries() {
    Tracer::AddSummarizer([](const Payload& p, TraceJson& j) {
        const Sushi* s = p.As<Sushi>();
        if (!s) return false;
        const eng::GameObject* root = s->root();
        // A plate without a root is still written, with the default position.
        const eng::Vec2 pos = root ? root->transform().position() : eng::Vec2{};
        j.Str("kind", "sushi")
            .Int("id", s->id)
            .Str("name", s->name)
            .Int("price", s->price)
            .Str("type", s->type)
            .Str("spot", SpotName(s->servingSpot))
            .Bool("wasabi", s->hasWasabi)
            .Bool("deadly", s->isDeadly)
            .Bool("roll", s->isHosomaki)
            .Int("taps", s->tapCounter)
            .Bool("swiped", s->isSwiped)
            .Bool("dragged", s->alreadyDragged)
            .Num("x", Tracer::Round(pos.x))
            .Num("y", Tracer::Round(pos.y));
        return true;
    });
    Tracer::AddSummarizer([](const Payload& p, TraceJson& j) {
        const Paffe* paffe = p.As<Paffe>();
        if (!paffe) return false;
        const eng::GameObject* root = paffe->root();
        const eng::Vec2 pos = root ? root->transform().position() : eng::Vec2{};
        j.Str("kind", "paffe")
            .Int("id", paffe->id)
            .Num("x", Tracer::Round(pos.x))
            .Num("y", Tracer::Round(pos.y));
        return true;
    });
    Tracer::AddSummarizer([](const Payload& p, TraceJson& j) {
        // Requests are plain records, sent with Payload::Record, so they are read with AsRecord
        // rather than As.
        const SushiRequestInfo* r = p.AsRecord<SushiRequestInfo>();
        if (!r) return false;
        j.Str("kind", "request")
            .Str("type", r->type)
            .Str("spot", SpotName(r->servingSpot))
            .Str("state", r->animationStateName)
            .Num("speed", Tracer::Round(r->entranceSpeed));
        return true;
    });
}

}  // namespace game
