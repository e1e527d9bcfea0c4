#pragma once

#include <platform/ui/UIExport.h>

#include "Panel.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// What runAlertPanel answers: the button pressed.
inline constexpr int AlertDefaultReturn = 1;
inline constexpr int AlertAlternateReturn = 0;
inline constexpr int AlertOtherReturn = -1;

// Shows an alert as a modal run and answers the button pressed. The message is plain text,
// shown as it stands (a caller that needs a format fills it first with core's formatter).
// A nil title shows the process name; a nil default button is "OK"; nil (or empty)
// alternate and other buttons are not shown. Buttons read right to left: default,
// alternate, other. Return answers the default button; Escape the other button when there
// is one, else the default.
UI_EXPORT int runAlertPanel(const QString &title, const QString &message,
                            const QString &defaultButton, const QString &alternateButton,
                            const QString &otherButton);

// The panel of an alert, for those who answer alerts by program (the test harness).
class UI_EXPORT AlertPanel : public Panel
{
    CORE_OBJECT(AlertPanel)
public:
    AlertPanel();
    ~AlertPanel() override;
    static core::Ref<AlertPanel> alertWithTitleMessageButtons(const QString &title,
                                                              const QString &message,
                                                              const QString &defaultButton,
                                                              const QString &alternateButton,
                                                              const QString &otherButton);

    [[nodiscard]] QString alertTitle() const;
    [[nodiscard]] QString message() const;
    // Default, alternate, other: the buttons shown, in that order.
    [[nodiscard]] QStringList buttonTitles() const;
    // The return code of Escape.
    [[nodiscard]] int escapeReturn() const;
    // The button that answers the code; nullptr when the alert has none.
    [[nodiscard]] QWidget *buttonWidget(int returnCode) const;
    // Runs the alert modally and orders it out; answers the code of the button pressed.
    int runModal();

    void sendEvent(const core::Ref<Event> &event) override;

private:
    struct Parts;
    std::unique_ptr<Parts> p;
};

} // namespace ui
