#pragma once

// What the application's tests share: the application started in process as the program
// starts it ("MainMenu" built with the application as owner, then the start-up), once per
// test program.
#include <QString>

#include <functional>

namespace quillary {
class Controller;
}

namespace apptesting {

// Builds "MainMenu" and finishes launching without paths, the first time; the delegate.
quillary::Controller *startApplication();

// Runs the run loop until `done` answers YES, or a minute passed; answers `done`.
bool waitFor(const std::function<bool()> &done);

// A program of the build tree (build/bin/<name>).
[[nodiscard]] QString programPath(const QString &name);

} // namespace apptesting
