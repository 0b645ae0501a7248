#include "engine/core/Object.h"

namespace eng {

Object::Object() : _life(std::make_shared<LifeToken>()) {}
Object::~Object() { _life->alive = false; }

}  // namespace eng
