#pragma once
#include <functional>

namespace game {

// What the front end asks of the cloud save manager, as slots it fills when it starts. The title
// and the options menu call through here, so they neither know nor wait for the service; an
// empty slot does nothing.
struct CloudHooks {
    // Starts a sign-in unless somebody is signed in already.
    static inline std::function<void()> signIn;
    // Opens the service's leaderboard screen.
    static inline std::function<void()> showLeaderboards;
    // Clears the best values of a signed-in player when nobody is signed in any more.
    static inline std::function<void()> resetScoreIfSignedOut;

    static void SignIn() {
        if (signIn) signIn();
    }
    static void ShowLeaderboards() {
        if (showLeaderboards) showLeaderboards();
    }
    static void ResetScoreIfSignedOut() {
        if (resetScoreIfSignedOut) resetScoreIfSignedOut();
    }
    static void Clear() {
        signIn = nullptr;
        showLeaderboards = nullptr;
        resetScoreIfSignedOut = nullptr;
    }
};

}  // namespace game
