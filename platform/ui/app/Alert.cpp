/*
 * Builds an alert as a panel of plain Qt labels and buttons and runs it modally to get an integer
 * code. Neither a click nor a key closes the panel: both stop the application's modal run with a
 * code, which runModal receives, orders the panel out and hands to the caller. The map from code
 * to button, filled while the panel is built, also decides what Escape answers.
 */
#include "Alert.h"

#include "Application.h"
#include "Event.h"
#include "Guard_p.h"
#include "View.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>

#include <QFont>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace ui {

CORE_DEFINE_CLASS(AlertPanel, Panel, "AlertPanel") {}

struct AlertPanel::Parts
{
    QString title;
    QString message;
    QStringList buttons; // default, alternate, other
    // Keyed by return code; a missing key means that the alert has no such button. The pointers
    // turn null when Qt deletes the widgets before the panel goes.
    std::map<int, QPointer<QPushButton>> buttonOf;
    QPointer<QLabel> text;
};

AlertPanel::AlertPanel() : p(std::make_unique<Parts>()) {}

// Defined here because Parts is an incomplete type in the header, and unique_ptr needs the full
// type to delete it.
AlertPanel::~AlertPanel() = default;

core::Ref<AlertPanel> AlertPanel::alertWithTitleMessageButtons(const QString &title,
                                                               const QString &message,
                                                               const QString &defaultButton,
                                                               const QString &alternateButton,
                                                               const QString &otherButton)
{
    auto alert = core::make<AlertPanel>();
    Parts &p = *alert->p;
    // Only a null title is replaced; an empty one stays empty.
    p.title = title.isNull() ? core::Log::processName() : title;
    p.message = message;
    p.buttons << (defaultButton.isNull() ? QStringLiteral("OK") : defaultButton);
    if (!alternateButton.isEmpty())
        p.buttons << alternateButton;
    if (!otherButton.isEmpty())
        p.buttons << otherButton;

    QWidget *content = alert->contentView()->widget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto *heading = new QLabel(content);
    heading->setTextFormat(Qt::PlainText);
    heading->setText(p.title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    auto *text = new QLabel(content);
    // Shown as it stands: never a format, never markup.
    text->setTextFormat(Qt::PlainText);
    text->setText(message);
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    column->addWidget(text);
    p.text = text;
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    // Right to left: default, alternate, other.
    const bool hasAlternate = !alternateButton.isEmpty();
    const bool hasOther = !otherButton.isEmpty();
    // The row is filled from left to right, so the default goes in last: with three buttons the
    // codes read -1, 0, 1 across the row.
    std::vector<std::pair<int, QString>> order;
    if (hasOther)
        order.emplace_back(AlertOtherReturn, otherButton);
    if (hasAlternate)
        order.emplace_back(AlertAlternateReturn, alternateButton);
    // Takes the label from the list, where a null default has already become "OK".
    order.emplace_back(AlertDefaultReturn, p.buttons.front());
    for (const auto &[code, label] : order) {
        auto *button = new QPushButton(label, content);
        button->setAutoDefault(false);
        button->setDefault(code == AlertDefaultReturn);
        // A click leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        // The code is copied into the handler, which runs long after the loop variable is gone.
        QObject::connect(button, &QPushButton::clicked, [code = code] {
            detail::guarded([code] { Application::sharedApplication()->stopModalWithCode(code); });
        });
        row->addWidget(button);
        p.buttonOf[code] = button;
    }
    column->addLayout(row);
    alert->setTitle(p.title);
    // The hint is complete only now that the texts and the button row are in the layout. Centering
    // comes last because it needs the final size.
    const QSize size = content->sizeHint();
    alert->setContentSize({double(size.width()), double(size.height())});
    column->activate();
    alert->center();
    return alert;
}

QString AlertPanel::alertTitle() const
{
    return p->title;
}

QString AlertPanel::message() const
{
    // What the alert shows.
    return p->text ? p->text->text() : p->message;
}

QStringList AlertPanel::buttonTitles() const
{
    return p->buttons;
}

// With a default and an alternate button but no other, Escape answers 1, not the alternate's 0.
int AlertPanel::escapeReturn() const
{
    return p->buttonOf.count(AlertOtherReturn) ? AlertOtherReturn : AlertDefaultReturn;
}

QWidget *AlertPanel::buttonWidget(int returnCode) const
{
    auto it = p->buttonOf.find(returnCode);
    return it == p->buttonOf.end() ? nullptr : it->second.data();
}

int AlertPanel::runModal()
{
    // Holds the panel through the run and the orderOut after it, even if a handler drops the
    // caller's reference.
    core::Ref<AlertPanel> keep(this);
    const int code = Application::sharedApplication()->runModalForWindow(this);
    orderOut(nullptr);
    // A run ended from outside (abortModal) answers as Escape would.
    if (code != AlertDefaultReturn && code != AlertAlternateReturn && code != AlertOtherReturn)
        return escapeReturn();
    return code;
}

// Looks at the first character of a key press before the panel does, so Return and Escape work
// whatever has the focus. Other events, key releases included, go on to Panel.
void AlertPanel::sendEvent(const core::Ref<Event> &event)
{
    if (event->type() == EventType::KeyDown && !event->characters().isEmpty()) {
        const char16_t c = event->characters().at(0).unicode();
        if (c == EscapeCharacter) {
            Application::sharedApplication()->stopModalWithCode(escapeReturn());
            return;
        }
        if (c == CarriageReturnCharacter || c == EnterCharacter) {
            Application::sharedApplication()->stopModalWithCode(AlertDefaultReturn);
            return;
        }
    }
    Panel::sendEvent(event);
}

// The temporary reference lives to the end of the return expression, so the panel outlasts its run
// and is let go afterwards.
int runAlertPanel(const QString &title, const QString &message, const QString &defaultButton,
                  const QString &alternateButton, const QString &otherButton)
{
    return AlertPanel::alertWithTitleMessageButtons(title, message, defaultButton, alternateButton,
                                                    otherButton)
        ->runModal();
}

} // namespace ui
