#pragma once

// What the application's tests share: the application started in process as the program
// starts it ("MainMenu" built with the application as owner, then the start-up), once per
// test program.
namespace quillary {
class Controller;
}

namespace apptesting {

// Builds "MainMenu" and finishes launching without paths, the first time; the delegate.
quillary::Controller *startApplication();

} // namespace apptesting
