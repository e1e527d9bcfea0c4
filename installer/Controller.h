#pragma once

#include <platform/ui/text/TextViewDelegate.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/text/Utf8Relay.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace core {
class AttributedString;
class Bundle;
class FileHandle;
class Notification;
class Pipe;
class Task;
} // namespace core

namespace ui {
class Button;
class Menu;
class TextField;
class TextView;
class Window;
} // namespace ui

class QSocketNotifier;

namespace quillsetup {

// The installer's application delegate: three pages, one button that moves on, and at the
// last click the presence checks and the copy script, whose output fills the page view and
// which reads what is typed there without it being shown.
class Controller : public core::Object, public ui::TextViewDelegate
{
    CORE_OBJECT(Controller)
public:
    Controller();
    ~Controller() override;

    // The titles of the button by step: "Go ahead", "Accept", "Install".
    static const QStringList &buttonTitles();

    // Where the pages and the script are: the main bundle unless one is set.
    [[nodiscard]] core::Ref<core::Bundle> bundle() const;
    void setBundle(const core::Ref<core::Bundle> &bundle);

    // The installer window, built in code with the outlets below.
    void makeMainInterface();
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }
    [[nodiscard]] ui::TextView *textView() const { return _textView.get(); }
    [[nodiscard]] ui::Button *button() const { return _button.get(); }
    [[nodiscard]] ui::TextField *infoField() const { return _infoField.get(); }
    [[nodiscard]] int step() const { return _step; }

    void applicationDidFinishLaunching(const core::Id &notification);
    void update();
    // The page of the current step; nil past the last page or when the page is missing.
    [[nodiscard]] core::Ref<core::AttributedString> attrString() const;
    void buttonClicked(const core::Id &sender);
    void setAttributedString(const core::Ref<core::AttributedString> &string);
    void appendString(const QString &string);
    void readCompleted(const core::Ref<core::Notification> &notification);
    void checkTaskStatus(const core::Ref<core::Notification> &notification);
    void showAboutPanel(const core::Id &sender);

    bool textViewShouldChangeTextInRangeReplacementString(
        ui::TextView *textView, core::Range range, const core::Ref<core::String> &string) override;

private:
    void startInstallation(const QString &scriptPath);
    void warnAboutMissingPrograms();
    void writeToScript(const QByteArray &bytes);
    void flushWrites();
    void releaseScript();
    // An edit of the page view made by the installer itself, which never reaches the script.
    void editPageView(core::Range range, const std::function<void()> &edit);

    core::Ref<core::Bundle> _bundle;
    core::Ref<ui::Window> _mainWin;
    core::Ref<ui::TextView> _textView;
    core::Ref<ui::Button> _button;
    core::Ref<ui::TextField> _infoField;
    core::Ref<core::Task> _task;
    core::Ref<core::Pipe> _readPipe;
    core::Ref<core::FileHandle> _readHandle;
    core::Ref<core::Pipe> _writePipe;
    int _step = 0;
    // The script's output is UTF-8; a sequence cut between two reads is carried over.
    core::Utf8Relay _output;
    // What was typed and not yet taken by the script: writes never block the window.
    QByteArray _pendingInput;
    std::unique_ptr<QSocketNotifier> _writeNotifier;
};

// The menu bar: the about action and Quit, both sent along the responder chain.
core::Ref<ui::Menu> makeMainMenu();

// The path with every component that holds a blank wrapped in double quotes.
QString fixedPath(const QString &path);

// Where the launcher finds the PostgreSQL server programs; empty when nowhere.
QString postgresProgramFolder();

} // namespace quillsetup
