#include "engine/platform/WebStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <string>

#include "engine/platform/PlayerPrefs.h"
#endif

namespace eng {

void WebStorage::Flush() {
#ifdef __EMSCRIPTEN__
    // Two syncs at once would race on the same database, so a second one waits its turn. The
    // page waits for the copy to be idle (whenIdle) before it lets another tab play.
    EM_ASM({
        var s = Module.sushiSync || (Module.sushiSync = {busy : false, again : false, idle : []});
        if (s.busy) {
            s.again = true;
            return;
        }
        var run = function() {
            s.busy = true;
            FS.syncfs(
                false, function(err) {
                    if (err) console.error('could not save to the browser storage: ' + err);
                    s.busy = false;
                    if (s.again) {
                        s.again = false;
                        run();
                        return;
                    }
                    var waiting = s.idle.splice(0);
                    for (var i = 0; i < waiting.length; ++i) waiting[i]();
                });
        };
        run();
    });
#endif
}

}  // namespace eng

#ifdef __EMSCRIPTEN__
// Settings not saved yet are written, then everything is copied out; the page learns the end
// from Module.sushiSync.idle.
extern "C" EMSCRIPTEN_KEEPALIVE void sushi_save_now() {
    if (!eng::PlayerPrefs::dirty() || !eng::PlayerPrefs::Save()) eng::WebStorage::Flush();
}

// The stored language ("en", "jp", …), for the page's own messages and its lang attribute.
extern "C" EMSCRIPTEN_KEEPALIVE const char* sushi_language() {
    static std::string language;
    language = eng::PlayerPrefs::GetString("language");
    return language.c_str();
}
#endif
