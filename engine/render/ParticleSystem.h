#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/WorldDrawable.h"

namespace eng {

struct Sprite;

// A small particle effect with a fixed pool made at creation: it never allocates while it runs.
// Simulated once a frame on game time (frozen at time scale 0) or on real time; its random
// draws come from a generator of its own, seeded from Random when it is made.
class ParticleSystem : public Component, public WorldDrawable {
  public:
    struct Range {
        float min = 0.0f, max = 0.0f;
        constexpr Range(float v = 0.0f) : min(v), max(v) {}
        constexpr Range(float a, float b) : min(a), max(b) {}
    };
    enum class Shape { Circle, Cone };
    enum class Space { World, Local };
    struct Burst {
        float time = 0.0f;
        int count = 0;
    };
    static constexpr int kMaxBursts = 4;
    static constexpr float kGravity = 9.81f;

    explicit ParticleSystem(int maxParticles = 64);
    ~ParticleSystem() override;

    // Main
    float duration = 1.0f;  // seconds of one emission cycle
    bool looping = true;
    bool playOnAwake = true;  // starts playing whenever the object becomes active
    Range startLifetime{1.0f};
    Range startSpeed{2.0f};  // world units per second
    Range startSize{0.2f};   // world units (the width, for a sprite)
    Range startRotation{0.0f};
    Color startColor{};
    float gravityModifier = 0.0f;
    float drag = 0.0f;  // fraction of the speed lost per second
    Space simulationSpace = Space::World;
    bool useUnscaledTime = false;

    // Emission
    float rateOverTime = 10.0f;
    bool AddBurst(float time, int count);  // false when the burst table is full
    void ClearBursts() { _burstCount = 0; }

    // Shape: particles start within `radius` of the object and fly outwards (circle, over
    // `arc` degrees from the object's x axis) or along the object's up within `angle` degrees
    // either side (cone).
    Shape shape = Shape::Circle;
    float radius = 0.0f;
    float arc = 360.0f;
    float angle = 25.0f;

    // Over a particle's life its colour goes from startColor to startColor * endColor and its
    // size from startSize to startSize * endSize.
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float endSize = 1.0f;

    // Rendering: a sprite, or a soft round dot.
    const Sprite* sprite = nullptr;
    int sortingOrder = 0;

    void Play();
    void Stop();   // no more emission; live particles finish their lives
    void Clear();  // removes the live particles
    void Emit(int count);
    // A new seed from Random, as a newly made system takes: an effect used again draws as a new one.
    void Reseed();
    bool isPlaying() const;
    // Live particles, or still emitting.
    bool IsAlive() const { return _live > 0 || isPlaying(); }
    int particleCount() const { return _live; }
    int maxParticles() const { return static_cast<int>(_particles.size()); }
    float time() const { return _time; }

    void Simulate(float dt);
    // Steps every active system by its clock; the simulation step calls this once a frame.
    static void SimulateAll();

    int drawOrder() const override { return sortingOrder; }
    bool drawVisible() const override;
    void DrawWorld(const DrawContext& ctx) override;

    // Same layout as SDL_Vertex, so the pool can be handed to the renderer as it is.
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };

  protected:
    void OnAttach() override;
    void OnDetach() override;
    void OnActivityChanged() override;

  private:
    struct Particle {
        Vec2 pos, vel;
        float age, life, size, rotation;
        Color color;
    };
    float Rand01();
    float Rand(const Range& r) { return r.min + (r.max - r.min) * Rand01(); }
    void EmitOne(Vec2 origin, float rotationDeg);
    void StepEmission(float dt);

    std::vector<Particle> _particles;
    std::vector<Vertex> _vertices;
    std::vector<int> _indices;
    int _live = 0;
    Burst _bursts[kMaxBursts];
    int _burstCount = 0;
    float _time = 0.0f;
    float _emitCarry = 0.0f;
    bool _playing = false;
    bool _autoPlayPending = false;
    bool _wasActive = false;
    uint32_t _rng = 1;
    size_t _slot = SIZE_MAX;
};

}  // namespace eng
