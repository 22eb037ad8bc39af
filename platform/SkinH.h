#pragma once

#include <QString>

// The skin engine: paints the program's windows from a skin file, a Qt style
// sheet whose #rrggbb colours can be shifted in hue, saturation and value.
// Both calls answer 0 on success; the program does not depend on them.
namespace SkinH {

// Loads the skin file and applies it to every window of the program. `key`
// unlocks protected skins; ours are not protected and take the empty text.
int SkinH_AttachEx(const QString& skinFile, const QString& key);

// Shifts every colour of the attached skin: hue in degrees (-360..360),
// saturation and value in percent (-100..100).
int SkinH_AdjustHSV(int hue, int saturation, int value);

// The style sheet with its colours shifted; exposed for tests.
QString adjustedStyleSheet(const QString& styleSheet, int hue, int saturation, int value);

} // namespace SkinH
