#include "engine/platform/WebStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng {

void WebStorage::Flush() {
#ifdef __EMSCRIPTEN__
    // Two syncs at once would race on the same database, so a second one waits its turn.
    EM_ASM({
        var s = Module.sushiSync || (Module.sushiSync = {busy : false, again : false});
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
                    }
                });
        };
        run();
    });
#endif
}

}  // namespace eng
