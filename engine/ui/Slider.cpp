/*
 * Keeps the value within its bounds and shows it: the other setters go through SetValue, which
 * clamps and then updates the fill and handle.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace eng {

void Slider::SetValue(float v) {
    // std::clamp needs ordered bounds; while the minimum exceeds the maximum, the value is the
    // minimum.
    _value = _max >= _min ? std::clamp(v, _min, _max) : _min;
    UpdateVisuals();
}

void Slider::SetMinValue(float v) {
    _min = v;
    SetValue(_value);
}

void Slider::SetMaxValue(float v) {
    _max = v;
    SetValue(_value);
}

float Slider::normalizedValue() const {
    return _max > _min ? (_value - _min) / (_max - _min) : 0.0f;
}

void Slider::SetNormalizedValue(float t) {
    SetValue(_min + (_max - _min) * t);
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    if (Image* f = fill.Get()) {
        // Without a fill method the image would ignore fillAmount.
        if (f->fillMethod == Image::FillMethod::None) f->fillMethod = Image::FillMethod::Horizontal;
        f->fillAmount = t;
    }
    if (RectTransform* h = handle.Get()) {
        h->anchorMin.x = t;
        h->anchorMax.x = t;
    }
}

}  // namespace eng
