#include <box2d/box2d.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// The float functions are the program's own (engine/libm), the same code as the browser's C
// library: here they must be the ones called, by our code and by the shared Box2D, over the
// desktop's libm, whose results differ for some inputs.
namespace {

template <class T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class F>
F* FromLibm(const char* name) {
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    return libm ? reinterpret_cast<F*>(dlsym(libm, name)) : nullptr;
}

// Angles from -40 to 40 where the desktop's sinf or cosf rounds otherwise than ours.
std::vector<float> AnglesWhereLibmDiffers() {
    auto* libmSin = FromLibm<float(float)>("sinf");
    auto* libmCos = FromLibm<float(float)>("cosf");
    std::vector<float> out;
    for (int i = 0; i < 200000 && out.size() < 50; ++i) {
        const float a = -40.0f + 80.0f * static_cast<float>(i) / 200000.0f;
        if (!SameBits(libmSin(a), ::sinf(a)) || !SameBits(libmCos(a), ::cosf(a))) out.push_back(a);
    }
    return out;
}

}  // namespace

TEST(FloatFunctions, TheProgramsOwnAreCalledNotLibms) {
    struct Fn {
        const char* name;
        void* ours;
    };
    using F1 = float (*)(float);
    using F2 = float (*)(float, float);
    using D1 = double (*)(double);
    using D2 = double (*)(double, double);
    using SC = void (*)(float, float*, float*);
    const auto p = [](auto fn) { return reinterpret_cast<void*>(fn); };
    const Fn fns[] = {{"sinf", p(static_cast<F1>(::sinf))},       {"cosf", p(static_cast<F1>(::cosf))},
                      {"sincosf", p(static_cast<SC>(::sincosf))}, {"atan2f", p(static_cast<F2>(::atan2f))},
                      {"expf", p(static_cast<F1>(::expf))},       {"sin", p(static_cast<D1>(::sin))},
                      {"cos", p(static_cast<D1>(::cos))},         {"atan2", p(static_cast<D2>(::atan2))},
                      {"exp", p(static_cast<D1>(::exp))}};
    for (const Fn& f : fns) {
        void* libm = FromLibm<void>(f.name);
        ASSERT_NE(libm, nullptr) << f.name;
        EXPECT_NE(f.ours, libm) << f.name << " is libm's";
        // What a shared library looking the name up finds: the program's own.
        EXPECT_EQ(dlsym(RTLD_DEFAULT, f.name), f.ours) << f.name;
    }
}

TEST(FloatFunctions, TheSharedBox2DRotatesWithOurs) {
    const std::vector<float> angles = AnglesWhereLibmDiffers();
    ASSERT_FALSE(angles.empty()) << "the desktop's libm gives our results everywhere: nothing to check";
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    for (float a : angles) {
        // SetTransform is compiled into libbox2d, which calls sinf and cosf (or sincosf) itself.
        body->SetTransform(b2Vec2(0.0f, 0.0f), a);
        const b2Rot q = body->GetTransform().q;
        float s = 0.0f, c = 0.0f;
        ::sincosf(a, &s, &c);
        EXPECT_TRUE(SameBits(q.s, ::sinf(a)) && SameBits(q.c, ::cosf(a))) << a;
        EXPECT_TRUE(SameBits(s, ::sinf(a)) && SameBits(c, ::cosf(a))) << "sincosf differs at " << a;
    }
}
