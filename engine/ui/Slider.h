#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {

class Image;
class RectTransform;

// A value between a minimum and a maximum, shown as a bar. Every write is clamped into the
// range, and changing either bound clamps the value too. Its three parts, in this order: the
// background, the fill (an image cropped to the value; its sprite and tint are the game's to
// change), and an optional handle that rides the fill's end (its anchors follow the value).
class Slider : public Component {
  public:
    Ref<Image> background;
    Ref<Image> fill;
    Ref<RectTransform> handle;
    // Lets a finger drag the value; off by default (bars are shown, not played).
    bool interactable = false;

    float value() const { return _value; }
    float minValue() const { return _min; }
    float maxValue() const { return _max; }
    void SetValue(float v);
    void SetMinValue(float v);
    void SetMaxValue(float v);
    // 0 at the minimum, 1 at the maximum.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    // Brings the fill and the handle in line with the value.
    void UpdateVisuals();

  protected:
    void OnAttach() override { UpdateVisuals(); }

  private:
    float _value = 0.0f;
    float _min = 0.0f;
    float _max = 1.0f;
};

}  // namespace eng
