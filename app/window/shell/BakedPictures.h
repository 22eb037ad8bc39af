#pragma once

namespace pellucor {

// Makes the pictures the build baked for the window (platform/BakedImage.h)
// readable as ":/baked/NAME.px". They are in the program as it was linked,
// where the system maps them page by page as they are read. Once is enough;
// later calls do nothing.
void useBakedPictures();

} // namespace pellucor
