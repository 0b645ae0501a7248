#pragma once

namespace content {

// The plate, its marks and effects, the empty plate, the wooden table and the power-up.
void RegisterDishContent();

}  // namespace content
