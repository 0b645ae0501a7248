#pragma once
#include "engine/platform/Application.h"

namespace platform {

// Whether the device can reach the internet. The local stand-ins have no network of their own,
// so the application's offline switch (a command-line option) decides what they report.
class Network {
  public:
    static bool IsReachable() { return eng::Application::internetReachable(); }
    static bool offline() { return !eng::Application::internetReachable(); }
    static void SetOffline(bool offline) { eng::Application::SetOffline(offline); }
};

}  // namespace platform
