#pragma once

#include <app/QuillaryAppExport.h>
#include <app/windows/WindowController.h>

#include <platform/ui/text/TextViewDelegate.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>

#include <memory>

namespace core {
class Dictionary;
class Notification;
class Pipe;
class Task;
} // namespace core

namespace keelstone {
class FBConnection;
}

namespace ui {
class Button;
class NibLoader;
class TextView;
class Window;
} // namespace ui

namespace quillary {

class JobInput;
class ProcessGate;

// The base of every job window. A job starts the tool named by the job dictionary's
// "processResource", a resource of exactly that name in the application's bundle, with one
// argument, the port of a listening connection on the loopback interface, and a pipe as its
// standard input. The connection serves a ProcessGate through which the tool fetches the
// job dictionary (userInfo, built anew for each call) and prints into the log; what the user
// types into the log goes to the tool's input. A job runs exactly while the connection is
// set, and ends when the tool disconnects, on Stop, or when the controller goes (a running
// tool is terminated then). The application never reads the tool's output or status. A tool
// that cannot be started leaves no job (the system log says why) and the button off; a
// search that finds no port up to the last one says so in the log.
class QUILLARYAPP_EXPORT SubprocessController : public WindowController, public ui::TextViewDelegate
{
    CORE_OBJECT(SubprocessController)
public:
    SubprocessController();
    // Ends a running job as stopProcess does.
    ~SubprocessController() override;

    // Makes the controller the log's delegate, which relays typed text to the tool.
    virtual void awakeFromNib();

    // The Start/Stop button's action: starts a job when none runs, else stops it.
    void startProcess_(const core::Id &sender);
    virtual void startProcess();
    // Button off, "\n" and "Done" in the log, the tool terminated when it still runs, and
    // the task, pipe, connection and gate dropped.
    virtual void stopProcess();
    void clientDidDisconnect(const core::Ref<core::Notification> &notification);
    // The job dictionary; nil here, each job window answers its own.
    [[nodiscard]] virtual core::Ref<core::Dictionary> userInfo();

    // The typed-text relay: while a job runs, an inserted text that is all ASCII goes to the
    // tool's input as it stands; a deletion, or a text with anything else, sends nothing.
    // The edit always takes place in the log.
    bool textViewShouldChangeTextInRangeReplacementString(
        ui::TextView *textView, core::Range range, const core::Ref<core::String> &string) override;

    // Appends the text as it stands, shows the end and, in the key window, puts the caret
    // there for an answer.
    void printString(const QString &text);
    // The string table's text of the key (the key itself when the table lacks it) and "\n".
    void printLocalizedString(const QString &key);
    // The key's text as a format of the one object argument, then "\n"; a format the
    // argument does not fit raises NSInvalidArgumentException and prints nothing.
    void printLocalizedStringArgument(const QString &key, const core::Id &argument);

    [[nodiscard]] bool isRunning() const { return bool(_connection); }
    [[nodiscard]] keelstone::FBConnection *connection() const { return _connection.get(); }
    [[nodiscard]] core::Task *task() const { return _task.get(); }
    // Typed bytes still waiting for room in the tool's input.
    [[nodiscard]] qsizetype pendingInputLength() const;

    [[nodiscard]] ui::TextView *textView() const { return _textView.get(); }
    void setTextView(const core::Ref<ui::TextView> &textView);
    [[nodiscard]] ui::Button *button() const { return _button.get(); }
    void setButton(const core::Ref<ui::Button> &button);

    // Where the port search starts, 7000, and the last port it tries, 65535; tests move both
    // (to a port the system gave them, and to see the search fail).
    static int &firstPort();
    static int &lastPort();

    // For the interface files of job windows: a window of the frame whose content holds the
    // log above a strip of `stripHeight` points, with the Start/Stop button at the strip's
    // right; outlets "mainWin", "textView" and "button". The caller adds its controls to the
    // strip.
    static core::Ref<ui::Window> makeJobWindow(ui::NibLoader &loader, const core::Rect &frame,
                                               double stripHeight);

private:
    void setButtonState(int state);
    void dropJob();

    core::Ref<ui::TextView> _textView;
    core::Ref<ui::Button> _button;
    core::Ref<keelstone::FBConnection> _connection;
    core::Ref<core::Task> _task;
    core::Ref<core::Pipe> _pipe;
    core::Ref<ProcessGate> _gate;
    std::unique_ptr<JobInput> _input;
};

} // namespace quillary
