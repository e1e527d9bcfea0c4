#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace ui {
class Window;
}

// The offscreen test harness that every GUI test of the project (and the demonstration
// programs) runs under: the application on the offscreen platform, scripts that answer its
// modal runs, alerts and file panels, a beep counter and the run-loop helpers. Nothing a
// script does waits on time: a modal run that no script answers fails the test and ends at
// once, so nothing ever blocks.
namespace ui::testing {

// Starts the application with the process's arguments and sets up the harness: settings in
// a private folder unless QUILLARY_CONFIG_HOME names one, the test resources, the workspace
// recorder; `report` receives the harness's failures (the test main hands them to
// GoogleTest).
void startHarness(int &argc, char **argv, std::function<void(const QString &)> report);
void reportFailure(const QString &text);

// How often the beep sounded since the process started.
[[nodiscard]] int beepCount();

// Runs the run loop, in the mode it is in, until no perform is due: 0.0 s performs and the
// 0.0 s performs they schedule.
void drainRunLoop();

// While it lives, every delay given to the run loop is multiplied by the factor, so that a
// 1.0 s perform comes sooner; the order of performs stays.
class DelayScale
{
public:
    explicit DelayScale(double factor);
    ~DelayScale();
    DelayScale(const DelayScale &) = delete;
    DelayScale &operator=(const DelayScale &) = delete;

private:
    double _previous;
};

// The answer that presses Escape instead of a button.
inline constexpr int EscapeAnswer = 1000;

// One alert shown while a script lived: what it showed and the code it answered.
struct AlertRecord
{
    QString title;
    QString message;
    QStringList buttons;
    int answer = 0;
};

// Expected alerts in order: each shown alert takes the next expectation, whose title and
// message must match exactly, and is answered by pressing its button (or Escape); an
// expectation with a snapshot name first pictures the alert there (see snapshot). An alert
// that matches none, or comes when none is left, fails the test and is answered with its
// default button. Expectations left when the script ends fail the test. Scripts nest: the
// innermost one answers.
class AlertScript
{
public:
    AlertScript();
    ~AlertScript();
    AlertScript(const AlertScript &) = delete;
    AlertScript &operator=(const AlertScript &) = delete;

    AlertScript &expect(const QString &title, const QString &message, int answer,
                        const QString &snapshotName = {});
    // Every alert shown while the script lived, the unexpected ones included.
    [[nodiscard]] const std::vector<AlertRecord> &alerts() const { return _alerts; }

    struct Expectation
    {
        QString title;
        QString message;
        int answer;
        QString snapshotName;
    };

private:
    friend struct HarnessAccess;
    std::deque<Expectation> _expected;
    std::vector<AlertRecord> _alerts;
    AlertScript *_outer;
};

// Steps for modal runs other than alerts and file panels, in order: each run takes the next
// step, which runs once the run has started (inside its modal mode), fills fields and ends
// the run. Steps left when the script ends fail the test.
class ModalScript
{
public:
    using Step = std::function<void(ui::Window *window)>;
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    ModalScript &then(Step step);
    // Titles of the windows whose runs the script answered.
    [[nodiscard]] const QStringList &answered() const { return _answered; }

private:
    friend struct HarnessAccess;
    std::deque<Step> _steps;
    QStringList _answered;
    ModalScript *_outer;
};

// Answers open and save panels in order: with paths (as if the user chose them) or Cancel.
class PanelScript
{
public:
    PanelScript();
    ~PanelScript();
    PanelScript(const PanelScript &) = delete;
    PanelScript &operator=(const PanelScript &) = delete;

    PanelScript &choose(const QStringList &paths);
    PanelScript &cancel();
    // Titles of the panels answered.
    [[nodiscard]] const QStringList &answered() const { return _answered; }

private:
    friend struct HarnessAccess;
    std::deque<QStringList> _answers; // empty: Cancel
    QStringList _answered;
    PanelScript *_outer;
};

} // namespace ui::testing
