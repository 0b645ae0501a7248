#pragma once
#include "engine/core/Component.h"

namespace game {

// On the bill: its entrance animation, once ended, lowers "Enter".
class BillScript : public eng::Behaviour {
  public:
    void Awake() override;
    void OnAnimationEnd();
    bool entered() const { return _entered; }

  private:
    bool _entered = false;
};

}  // namespace game
