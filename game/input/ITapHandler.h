#pragma once

namespace game {

// Something a finger can tap or press.
class ITapHandler {
  public:
    virtual ~ITapHandler() = default;
    virtual void OnTap() = 0;
    virtual void OnPress() = 0;
};

}  // namespace game
