// Built only by the test layers.compiler, which expects it not to compile:
// the core's include root holds no platform/ folder.
#include "platform/MediaPlayer.h"
