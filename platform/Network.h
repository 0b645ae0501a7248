#pragma once

namespace platform {

// Whether the device can reach the internet. The local stand-ins have no network of their own,
// so an offline switch (a command-line option) decides what they report.
class Network {
  public:
    static bool IsReachable() { return !_offline; }
    static bool offline() { return _offline; }
    static void SetOffline(bool offline) { _offline = offline; }

  private:
    static inline bool _offline = false;
};

}  // namespace platform
