#pragma once

// Commands that must run on the main (GTK) thread: a save dialog, handing a
// link to the desktop. Their start form posts the work there and returns at
// once, so no worker of the small pool sits waiting while the main loop is
// busy or while the user looks at a dialog; the work answers through `done`
// whenever it ends (a dialog when it closes). If the main loop has stopped,
// the work never runs and no answer comes: the page is gone with the window.

#include "ipc/command.h"

namespace tarvelo::ipc {

// Runs on the main thread with a command the caller no longer owns; calls
// `done` exactly once, then or later.
using MainOperation = std::function<void(const CommandInput&, Done done)>;

// Always starts, so such an operation needs no worker form in `operations`.
StartOperation on_main_thread(PostToMain post, MainOperation work);

}  // namespace tarvelo::ipc
