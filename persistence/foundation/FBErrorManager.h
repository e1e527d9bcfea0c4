#pragma once

#include <persistence/KeelstoneExport.h>

#include <QString>

#include <functional>

namespace keelstone {

// The one place where user-facing messages are collected and shown. A message is a text
// the caller built or a numbered message of a project ("Keelstone", "Panelore"), looked
// up in that project's resources bundle (the main bundle when the project registered
// none, as in the job tools). With raise-immediately on (the start), a numbered message is
// shown at once through outputMessage; off, it is collected for its owner to read with
// errorMessage and empty with clear. Process-wide state, main thread only; nothing here
// raises.
class KEELSTONE_EXPORT FBErrorManager
{
public:
    FBErrorManager() = delete;

    // The main bundle's folder name without extension (the program's name).
    [[nodiscard]] static QString applicationName();

    // Sets the flag and empties the list.
    static void setRaiseImmediately(bool raiseImmediately);
    // The text of message `code` of `project`: the entry "<code>" of the project bundle's
    // string table, "<project> Error: <code>" when the table has none.
    [[nodiscard]] static QString messageForErrorCodeProject(int code, const QString &project);
    // messageForErrorCodeProject, then inputMessage.
    static void errorCodeProject(int code, const QString &project);
    // Shown at once (flag on) or collected (flag off).
    static void inputMessage(const QString &message);
    // Shows the text unchanged: to the system log unless an output was installed.
    static void outputMessage(const QString &message);
    // Shows the collected messages when there are any (YES); the list stays as it is.
    static bool raise();
    static void addMessage(const QString &message);
    // The collected messages, one per line; empty when none.
    [[nodiscard]] static QString errorMessage();
    static void clear();

    // The interface kit replaces the output (by an alert panel) when it is loaded. An empty
    // function restores the log. Answers the output it replaced.
    using Output = std::function<void(const QString &)>;
    static Output setOutput(Output output);
};

} // namespace keelstone
