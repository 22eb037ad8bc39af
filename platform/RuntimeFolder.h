#pragma once

namespace pellucor {

// Gives the process a private runtime folder when no login session has
// (XDG_RUNTIME_DIR unset: a root shell, ssh, a container). It is the folder Qt
// falls back to, runtime-USER in the temporary folder, made with mode 0700 or
// closed to others if it is ours already; a new one beside it when that name
// is taken. Qt then has nothing to warn about on the terminal. Call before
// the application object is made.
void provideRuntimeFolder();

} // namespace pellucor
