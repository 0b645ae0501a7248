// The localised text tables: any XML text loads without running out of stack or memory.
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "game/persistence/TextTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (eng::Log::SetSink([](eng::LogLevel, const std::string&) {}), true);
    (void)quiet;
    eng::Log::ResetOnce();
    const std::string xml(reinterpret_cast<const char*>(data), size);
    game::TextTable dialogues, ui;
    dialogues.ParseText(xml, "DIALOGUE_ID", "fuzz");
    ui.ParseText(xml, "UI_ID", "fuzz");
    if (ui.size() > 0) ui.Get("gp_drink", "en");
    return 0;
}
