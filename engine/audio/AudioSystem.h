#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/World.h"

namespace eng {

class AudioSource;

// Owns the audio back end and, each frame, advances play positions by the real time that passed
// (after the clocks, before scripts run) and pushes volume and mixer gains to the device (at the
// end of the frame). It re-registers itself with a fresh World after Engine::Reset as soon as a
// source appears or Install is called again.
class AudioSystem final : public ISystem {
  public:
    // Opens the sound device, or the silent back end when `silent` is set or no device opens.
    // Calling it again with the same choice keeps what is open.
    static void Install(bool silent);
    // Opens the sound device now, after a start on the silent back end (the window shows its
    // first picture without waiting for the device); the clips that sources were playing go on
    // on the device from their start. Stays silent, with one log line, when there is none.
    static void OpenDevice();
    // Mixes every frame's sound into a WAV file instead (headless runs); the silent back end, and
    // false, if the file cannot be written. See MixingAudioBackend::OpenRecorder for `stemsPrefix`.
    static bool InstallRecorder(const std::string& path, const std::string& stemsPrefix = {});
    // Closes the device; sources carry on with the silent back end if used again. False when a
    // recording could not be written whole.
    static bool Shutdown();
    // The current back end; a silent one is installed if nothing was.
    static AudioBackend& backend();
    static bool silent();
    // Holds every sound of the app without touching source states. Sound is also held, from the
    // next frame on, while the clocks are (Time::held).
    static void PauseAll(bool paused);
    static bool allPaused();
    // Frees decoded clip data held by the device (the clip cache is about to be cleared).
    static void ReleaseClips();

    PhaseSet phases() const override { return PhaseBit(Phase::AudioClock) | PhaseBit(Phase::AudioOutput); }
    void Run(Phase phase) override;

  private:
    friend class AudioSource;
    static AudioSystem& Instance();
    static void Attach(AudioSource* s);
    static void Detach(AudioSource* s);
    void EnsureRegistered();
    void SetBackend(std::unique_ptr<AudioBackend> b, bool carryOver = false);

    std::unique_ptr<AudioBackend> _backend;
    std::vector<AudioSource*> _sources;
    bool _allPaused = false;
};

}  // namespace eng
