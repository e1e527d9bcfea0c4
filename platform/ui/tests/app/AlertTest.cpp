/*
 * Checks modal alerts without a user at the screen. An AlertScript is told which title and message
 * to expect and which answer to give; runAlertPanel then runs, and its return value is compared
 * with the answer due. The script has to exist before the alert runs, because an alert that meets
 * no matching expectation is reported as a test failure. One test builds a panel without running
 * it and reads its button titles and geometry instead.
 */
#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/testing/Harness.h>

#include <platform/core/runtime/Log.h>

#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

// Messages are never formats: percent signs, "%@" and "%d" among them, show unchanged.
TEST(Alert, MessageIsShownAsItStands)
{
    // The text mixes the markers of printf, Objective-C and Qt, so a formatting pass of any of
    // these kinds would change it: printf, for one, would shrink "%%" to "%".
    const QString message = QStringLiteral("100% of %@ failed: %d rows, %s, %%, %1");
    AlertScript script;
    script.expect(QStringLiteral("Keelstone"), message, AlertDefaultReturn);
    EXPECT_EQ(runAlertPanel(QStringLiteral("Keelstone"), message, QString(), QString(), QString()),
              AlertDefaultReturn);
    // Stops the test here if no alert was recorded, since front() on an empty list is undefined.
    ASSERT_EQ(script.alerts().size(), 1u);
    EXPECT_EQ(script.alerts().front().message, message);
}

TEST(Alert, ButtonsAnswerTheirCodesAndEscapeTheOtherOrTheDefault)
{
    const QString yes = QStringLiteral("Yes"), no = QStringLiteral("No"),
                  cancel = QStringLiteral("Cancel");
    struct Case
    {
        QString alternate, other;
        int press;
        int answer;
    };
    // The answer differs from the press only for Escape. It gives the other button when there is
    // one, else the default, even if an alternate exists: with "No" but no "Cancel", Escape
    // answers AlertDefaultReturn.
    const Case cases[] = {
        {no, cancel, AlertDefaultReturn, AlertDefaultReturn},
        {no, cancel, AlertAlternateReturn, AlertAlternateReturn},
        {no, cancel, AlertOtherReturn, AlertOtherReturn},
        {no, cancel, EscapeAnswer, AlertOtherReturn},
        {no, QString(), EscapeAnswer, AlertDefaultReturn},
        {QString(), QString(), EscapeAnswer, AlertDefaultReturn},
    };
    for (const Case &c : cases) {
        AlertScript script;
        script.expect(QStringLiteral("Title"), QStringLiteral("Sure?"), c.press);
        EXPECT_EQ(runAlertPanel(QStringLiteral("Title"), QStringLiteral("Sure?"), yes, c.alternate,
                                c.other),
                  c.answer)
            << c.alternate.toStdString() << " " << c.other.toStdString() << " " << c.press;
    }
}

TEST(Alert, DefaultsAndTheOrderOfTheButtons)
{
    // The panel is only built, never run, so no script is needed.
    auto alert = AlertPanel::alertWithTitleMessageButtons(QString(), QStringLiteral("Text"),
                                                          QString(), QStringLiteral("Discard"),
                                                          QStringLiteral("Cancel"));
    // A nil title shows the process name, a nil default button is "OK".
    EXPECT_EQ(alert->alertTitle(), core::Log::processName());
    EXPECT_EQ(alert->buttonTitles(), (QStringList{QStringLiteral("OK"), QStringLiteral("Discard"),
                                                  QStringLiteral("Cancel")}));
    // Right to left: default, alternate, other.
    const int okX = alert->buttonWidget(AlertDefaultReturn)->geometry().x();
    const int discardX = alert->buttonWidget(AlertAlternateReturn)->geometry().x();
    const int cancelX = alert->buttonWidget(AlertOtherReturn)->geometry().x();
    EXPECT_GT(okX, discardX);
    EXPECT_GT(discardX, cancelX);
    // A null title for the alternate or other button leaves the button out: there is no empty
    // entry in the titles, and its widget is null.
    auto plain = AlertPanel::alertWithTitleMessageButtons(QStringLiteral("T"), QStringLiteral("M"),
                                                          QStringLiteral("Go"), QString(), {});
    EXPECT_EQ(plain->buttonTitles(), QStringList{QStringLiteral("Go")});
    EXPECT_EQ(plain->buttonWidget(AlertAlternateReturn), nullptr);
}

// Nothing ever blocks: an alert that no script expects fails the test and answers its
// default button.
TEST(Alert, AnUnexpectedAlertFailsTheTestWithoutBlocking)
{
    int answer = 0;
    // The nonfatal form of the macro runs its statement inside this function, so the statement can
    // assign the local answer.
    EXPECT_NONFATAL_FAILURE(answer = runAlertPanel(QStringLiteral("Oops"), QStringLiteral("Late"),
                                                   QStringLiteral("OK"), QStringLiteral("No"),
                                                   QString()),
                            "Unexpected alert \"Oops\": \"Late\"");
    EXPECT_EQ(answer, AlertDefaultReturn);
    // The title matches but the message does not, so the scripted AlertAlternateReturn is not
    // used. The macro demands exactly one failure, so the script's destruction inside the braces
    // must not report a second one.
    EXPECT_NONFATAL_FAILURE(
        {
            AlertScript script;
            script.expect(QStringLiteral("A"), QStringLiteral("B"), AlertAlternateReturn);
            answer = runAlertPanel(QStringLiteral("A"), QStringLiteral("C"), QString(),
                                   QStringLiteral("No"), QString());
        },
        "Expected the alert \"A\": \"B\", got \"A\": \"C\"");
    EXPECT_EQ(answer, AlertDefaultReturn);
}
