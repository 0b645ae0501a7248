#pragma once
#include <string>

#include "engine/assets/Prefabs.h"
#include "engine/core/Component.h"

namespace eng {
class GameObject;
}

namespace game {

// Short effects built from a template and used again: a plate's price label and its burst are
// taken here and given back when they end, so eating a plate builds nothing once the pool has
// as many as are ever seen at once. A taken effect is active, at the start of its animation,
// drawn over what came before it, and its particles draw a new seed from Random as a newly
// built one would, so a game plays the same with or without the pool.
class EffectPool {
  public:
    static eng::GameObject* Take(const eng::TemplateKey& key);
    // The put-away instance the next Take gives, left where it is; null when none is.
    static eng::GameObject* Next(const eng::TemplateKey& key);
    // Builds instances ahead until n are free, leaving Random's sequence as it was.
    static void Prewarm(const eng::TemplateKey& key, size_t n);
    // Put away (inactive, without a parent) until the next Take of its template; an object not
    // taken from here is destroyed.
    static void Give(eng::GameObject* root);
    // Instances put away and still alive (a scene's end takes its effects with it).
    static size_t freeCount(const eng::TemplateKey& key);
    // Entries the pool keeps for the template, alive or not.
    static size_t entryCount(const eng::TemplateKey& key);
};

// Marks an instance of the pool with its template.
class PooledEffect : public eng::Component {
  public:
    std::string key;
    bool free = false;
};

}  // namespace game
