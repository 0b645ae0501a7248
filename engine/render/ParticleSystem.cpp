/*
 * Runs a fixed pool of particles and draws them as textured quads. Attaching puts a system on a
 * shared list and makes sure the world holds the simulation step, which calls SimulateAll; that
 * picks a clock per system and calls Simulate, which ages and moves the live particles before
 * StepEmission adds new ones. Live particles fill the first _live places of the pool, and
 * DrawWorld writes their corners to the matching places of _vertices. The quads go to the software
 * canvas or, in one call, to SDL.
 */
#include "engine/render/ParticleSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/SlotList.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SoftBlit.h"
#include "engine/render/Sprite.h"

namespace eng {

// DrawWorld hands _vertices to SDL through a cast, so a difference in size or offsets must stop
// the build.
static_assert(sizeof(ParticleSystem::Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(ParticleSystem::Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(ParticleSystem::Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

SlotList<ParticleSystem>& All() {
    static SlotList<ParticleSystem> v;
    return v;
}

// Steps the particles right after the animators, so they see this frame's moves.
class ParticleSimulation : public ISystem {
  public:
    PhaseSet phases() const override { return PhaseBit(Phase::Particles); }
    void Run(Phase) override { ParticleSystem::SimulateAll(); }
};
ParticleSimulation g_simulation;

void EnsureSimulationRegistered() {
    World& w = World::Get();
    const auto& s = w.systems();
    if (std::find(s.begin(), s.end(), &g_simulation) == s.end()) w.AddSystem(&g_simulation);
}

uint8_t ToByte(float v) {
    // Clamped before the cast, or 1.2 would become 306 and wrap round to 50.
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

}  // namespace

ParticleSystem::ParticleSystem(int maxParticles) {
    maxParticles = std::max(1, maxParticles);
    _particles.resize(static_cast<size_t>(maxParticles));
    _vertices.resize(static_cast<size_t>(maxParticles) * 4);
    _indices.resize(static_cast<size_t>(maxParticles) * 6);
    // The indices do not change while the pool lives, so they are written once here: particle 2
    // owns vertices 8 to 11 and takes triangles 8, 9, 10 and 8, 10, 11.
    for (int i = 0; i < maxParticles; ++i) {
        const int v = i * 4;
        int* idx = &_indices[static_cast<size_t>(i) * 6];
        idx[0] = v;
        idx[1] = v + 1;
        idx[2] = v + 2;
        idx[3] = v;
        idx[4] = v + 2;
        idx[5] = v + 3;
    }
    // Xorshift stays at zero once it is zero, so the lowest bit is forced on.
    _rng = Random::NextU32() | 1u;
}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::OnAttach() {
    RegisterDrawable();
    All().Add(this, _slot);
    EnsureSimulationRegistered();
}

void ParticleSystem::OnDetach() {
    UnregisterDrawable();
    All().Remove(_slot);
}

void ParticleSystem::OnActivityChanged() {
    const bool active = isActiveAndEnabled();
    // Deferred to the first step, so whoever made us can still set playOnAwake and the rest.
    if (active && !_wasActive && !_playing) _autoPlayPending = true;
    // Remembered so that just the change from inactive to active arms the automatic start.
    _wasActive = active;
}

bool ParticleSystem::AddBurst(float time, int count) {
    if (_burstCount >= kMaxBursts) return false;
    _bursts[_burstCount++] = {time, count};
    return true;
}

void ParticleSystem::Play() {
    _autoPlayPending = false;
    if (_playing) return;
    _playing = true;
    _time = 0.0f;
    _emitCarry = 0.0f;
}

void ParticleSystem::Reseed() {
    _rng = Random::NextU32() | 1u;
}

void ParticleSystem::Stop() {
    _autoPlayPending = false;
    _playing = false;
}

void ParticleSystem::Clear() {
    _live = 0;
}

bool ParticleSystem::isPlaying() const {
    return _playing || (_autoPlayPending && playOnAwake);
}

float ParticleSystem::Rand01() {
    // xorshift32: cheap, and the effects' draws leave the game's sequence alone.
    _rng ^= _rng << 13;
    _rng ^= _rng >> 17;
    _rng ^= _rng << 5;
    // The top 24 bits fit a float exactly; the result runs from 0 to 1 with both ends included.
    return static_cast<float>(_rng >> 8) * (1.0f / 16777215.0f);
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    const Vec2 origin = transform().position();
    const float rot = transform().rotation();
    // Position and rotation are read once for the batch. What a full pool cannot take is dropped,
    // not owed.
    for (int i = 0; i < count && _live < maxParticles(); ++i) EmitOne(origin, rot);
}

void ParticleSystem::EmitOne(Vec2 origin, float rotationDeg) {
    Particle& p = _particles[static_cast<size_t>(_live++)];
    Vec2 dir, offset;
    if (shape == Shape::Cone) {
        const Vec2 up = Rotate({0.0f, 1.0f}, rotationDeg);
        dir = Rotate(up, (Rand01() * 2.0f - 1.0f) * angle);
        offset = Vec2{up.y, -up.x} * ((Rand01() * 2.0f - 1.0f) * radius);
    } else {
        const float a = (rotationDeg + Rand01() * arc) * kDeg2Rad;
        dir = {std::cos(a), std::sin(a)};
        // The square root spreads the starts evenly over the disc: a draw of 0.25 lands at half
        // the radius, which encloses a quarter of the area.
        offset = dir * (std::sqrt(Rand01()) * radius);
    }
    p.pos = (simulationSpace == Space::World ? origin : Vec2{}) + offset;
    p.vel = dir * Rand(startSpeed);
    p.age = 0.0f;
    // Kept above zero because DrawWorld divides the age by it.
    p.life = std::max(0.001f, Rand(startLifetime));
    p.size = Rand(startSize);
    p.rotation = Rand(startRotation);
    p.color = startColor;
}

void ParticleSystem::StepEmission(float dt) {
    const float cycle = std::max(duration, 0.01f);
    float remaining = dt;
    while (remaining > 0.0f && _playing) {
        if (_time >= cycle) {
            if (!looping) {
                _playing = false;
                break;
            }
            _time = 0.0f;
        }
        // A step stops at the end of the cycle: with a duration of 1, _time at 0.9 and a dt of
        // 0.3, a looping system takes 0.1, restarts at 0 and takes 0.2.
        const float step = std::min(remaining, cycle - _time);
        const float t0 = _time, t1 = _time + step;
        const bool cycleEnds = t1 >= cycle;
        for (int i = 0; i < _burstCount; ++i) {
            const float bt = _bursts[i].time;
            // The span is half-open, so a burst on the border of two steps fires once; the cycle's
            // last step also takes in a burst set exactly at its end.
            if (bt >= t0 && (bt < t1 || (cycleEnds && bt <= cycle))) Emit(_bursts[i].count);
        }
        _emitCarry += rateOverTime * step;
        // At 10 a second a step of 0.25 adds 2.5 to an empty carry: two particles now, and 0.5
        // kept for the next step.
        const int n = static_cast<int>(_emitCarry);
        _emitCarry -= static_cast<float>(n);
        Emit(n);
        _time = t1;
        remaining -= step;
        if (cycleEnds && !looping) _playing = false;
    }
}

void ParticleSystem::Simulate(float dt) {
    if (_autoPlayPending) {
        _autoPlayPending = false;
        if (playOnAwake) Play();
    }
    if (!(dt > 0.0f)) return;
    const Vec2 gravity{0.0f, -kGravity * gravityModifier};
    // Held at zero, so strong drag or a long step stops a particle rather than sending it
    // backwards; a drag of 2 over 0.1 seconds keeps 0.8 of the speed.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (int i = 0; i < _live;) {
        Particle& p = _particles[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.life) {
            // The last live particle takes the dead one's place and i stays, so the moved one is
            // still stepped in this pass.
            p = _particles[static_cast<size_t>(--_live)];
            continue;
        }
        p.vel += gravity * dt;
        p.vel = p.vel * keep;
        p.pos += p.vel * dt;
        ++i;
    }
    // Emission comes after the moves, so new particles start at age 0 and first move in the next
    // step.
    if (_playing) StepEmission(dt);
}

void ParticleSystem::SimulateAll() {
    const auto& all = All().items();
    for (size_t i = 0; i < all.size(); ++i) {
        ParticleSystem* ps = all[i];
        if (!ps->isActiveAndEnabled() || ps->IsDestroying()) continue;
        ps->Simulate(ps->useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
    }
}

bool ParticleSystem::drawVisible() const {
    return _live > 0 && isActiveAndEnabled();
}

void ParticleSystem::DrawWorld(const DrawContext& ctx) {
    SDL_Texture* tex = nullptr;
    float aspect = 1.0f;  // height over width of one particle
    if (sprite) {
        const float biggest = std::max(startSize.min, startSize.max) * std::max(1.0f, endSize);
        // The raster is chosen for the largest particle: with a ppu of 100, a biggest size of 0.2
        // and a sprite 40 source units wide, it asks for 0.5 pixels per unit.
        tex = RenderDevice::Get(*sprite, ctx.ppu * biggest / sprite->sourceSize.x).texture;
        aspect = sprite->size.y / sprite->size.x;
    }
    if (!tex) tex = RenderDevice::SoftDot();
    if (!tex) return;
    // Local particles are stored relative to the object and follow its position here, but not its
    // later turns.
    const Vec2 base = simulationSpace == Space::World ? Vec2{} : transform().position();
    int drawn = 0;
    for (int i = 0; i < _live; ++i) {
        const Particle& p = _particles[static_cast<size_t>(i)];
        const float t = p.age / p.life;
        const Color k = Color::Lerp({1.0f, 1.0f, 1.0f, 1.0f}, endColor, t);
        const Color c{p.color.r * k.r, p.color.g * k.g, p.color.b * k.b, p.color.a * k.a};
        const float half = p.size * Lerp(1.0f, endSize, t) * 0.5f * ctx.ppu;
        const Vec2 centre = ctx.WorldToPixel(base + p.pos);
        // Screen y points down, so a counter-clockwise turn is a negative screen angle.
        const Vec2 ux = Rotate({half, 0.0f}, -p.rotation);
        const Vec2 uy = Rotate({0.0f, half * aspect}, -p.rotation);
        Vertex* v = &_vertices[static_cast<size_t>(i) * 4];
        const uint8_t r = ToByte(c.r), g = ToByte(c.g), b = ToByte(c.b), a = ToByte(c.a);
        const Vec2 corners[4] = {centre - ux - uy, centre + ux - uy, centre + ux + uy, centre - ux + uy};
        static const float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
        for (int k2 = 0; k2 < 4; ++k2) v[k2] = {corners[k2].x, corners[k2].y, r, g, b, a, kU[k2], kV[k2]};
        // On a software canvas each particle is copied straight in.
        if (RenderDevice::SoftQuad(tex, nullptr, {corners[0], ux * 2.0f, uy * 2.0f}, c)) ++drawn;
    }
    // SoftQuad refuses by texture and canvas, not by particle. When it has taken them all, drawing
    // the pool through SDL as well would show them twice.
    if (drawn == _live) return;
    RenderDevice::FlushSoft();
    SDL_RenderGeometry(ctx.renderer, tex, reinterpret_cast<const SDL_Vertex*>(_vertices.data()), _live * 4,
                       _indices.data(), _live * 6);
}

}  // namespace eng
