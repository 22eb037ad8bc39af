#include "shell/BakedPictures.h"

#include <QResource>

// The baked pictures' resource file (app/window/CMakeLists.txt), taken into the
// program byte for byte by the assembler: a C++ array of it would cost the
// compiler a hundred times its size in memory. The pictures are in it as they
// are, so the first paint reads them where they lie.
// ccache sees the .incbin and leaves this file to the compiler every time.
asm(".pushsection .rodata.pellucor_baked_pictures, \"a\", %progbits\n"
    ".balign 64\n"
    ".globl pellucor_baked_pictures\n"
    ".hidden pellucor_baked_pictures\n"
    ".type pellucor_baked_pictures, %object\n"
    "pellucor_baked_pictures:\n"
    ".incbin \"" PELLUCOR_BAKED_PICTURES "\"\n"
    ".popsection\n");

extern "C" __attribute__((visibility("hidden"))) const unsigned char pellucor_baked_pictures[];

namespace pellucor {

void useBakedPictures()
{
    static const bool registered = QResource::registerResource(pellucor_baked_pictures);
    Q_UNUSED(registered);
}

} // namespace pellucor
