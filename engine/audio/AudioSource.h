#pragma once
#include <array>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Component.h"

namespace eng {

class AudioClip;
class AudioMixer;

// Plays one clip at a time (Play), plus any number of overlapping one-shots, up to
// kMaxOneShots at once (PlayOneShot; the oldest gives way). The level heard is
// volume × one-shot scale × the gain of the mixer the source is routed to.
//
// isPlaying is true while the clip or a one-shot sounds and the source is not paused; a paused
// source reports false (that is how a music switch can tell "ended" from "held" only together
// with its own paused flag). Disabling or destroying the source stops it.
class AudioSource final : public Component {
  public:
    static constexpr int kMaxOneShots = 8;

    AudioClip* clip = nullptr;
    bool loop = false;
    float volume = 1.0f;                // 0 … 1
    AudioMixer* outputMixer = nullptr;  // null: straight to the output at full gain

    // Starts `clip` from its beginning, replacing what the source was playing; resumes a paused
    // source's one-shots.
    void Play();
    void Stop();  // the clip and every one-shot
    void Pause();
    void UnPause();
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);

    bool isPlaying() const;
    bool isPaused() const { return _paused; }
    // Seconds into the clip started by Play; 0 when it is not playing.
    float time() const;
    // One-shots of this source still sounding (paused ones included).
    int oneShotCount() const;
    // The level the clip started by Play is sent out at (volume × mixer gain), as of the last
    // frame; 0 when it is not playing.
    float clipGain() const;

  protected:
    void OnAttach() override;
    void OnDetach() override;
    void OnActivityChanged() override;

  private:
    friend class AudioSystem;
    struct Playing {
        Voice voice;
        float scale = 1.0f;
    };
    float GainFor(float scale) const;
    // Pushes the current volume and mixer gain to every voice (once per frame).
    void ApplyGains();
    // The back end changed underneath: old handles mean nothing any more.
    void ForgetVoices();

    Playing _main;
    std::array<Playing, kMaxOneShots> _oneShots{};
    int _nextOneShot = 0;
    bool _paused = false;
};

}  // namespace eng
