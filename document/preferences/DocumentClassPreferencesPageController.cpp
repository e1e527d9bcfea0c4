/*
 * Edits LaTeX preambles: the text view, path field and kind matrix show the entry selected in the
 * list that the base class manages. controller() loads the interface, which supplies the outlets,
 * then labels the kind cells and calls updateInfo(). After that data runs both ways: updateInfo()
 * copies the selected entry into the controls, and the two change callbacks write typed text
 * straight back into it. The small overrides give the base class the setting, the title and the
 * factory list it works with.
 */
#include "DocumentClassPreferencesPageController.h"

#include "ListFactoryValues.h"
#include "ui_DocumentClassPreferencesPage.h"

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(DocumentClassPreferencesPageController, ListPreferencesPageController,
                  "DocumentClassPreferencesPageController")
{
    c.classMethod("controller",
                  [] { return core::Id(DocumentClassPreferencesPageController::controller()); });
    c.method("setTextview:", [](DocumentClassPreferencesPageController &o, const core::Id &v) {
        o.setTextview(core::cast<ui::TextView>(v));
    });
    c.method("setKindMatrix:", [](DocumentClassPreferencesPageController &o, const core::Id &v) {
        o.setKindMatrix(core::cast<ui::Matrix>(v));
    });
    c.method("setPath:", &DocumentClassPreferencesPageController::setPath);
    c.method("controlTextDidChange:",
             &DocumentClassPreferencesPageController::controlTextDidChange);
}

namespace {

const ui::NibRegistrar documentClassPage("DocumentClassPreferencesPage",
                                         "DocumentClassPreferencesPageController",
                                         &ui::designerWidgets<Ui::DocumentClassPreferencesPage>);

} // namespace

DocumentClassPreferencesPageController::DocumentClassPreferencesPageController() = default;

DocumentClassPreferencesPageController::~DocumentClassPreferencesPageController()
{
    // A text view still held elsewhere would go on naming the destroyed page as its delegate. The
    // comparison leaves alone a delegate that someone else has set since.
    if (_textview && _textview->delegate() == this)
        _textview->setDelegate(nullptr);
}

core::Ref<DocumentClassPreferencesPageController>
DocumentClassPreferencesPageController::controller()
{
    auto page = core::make<DocumentClassPreferencesPageController>();
    ui::loadNibNamed(QStringLiteral("DocumentClassPreferencesPage"), page.get());
    // This has to follow loading, because _kindMatrix is empty until setKindMatrix() has run. The
    // titles go in kind order: "Books" is kind 0, "Articles" kind 1.
    page->setUpKindChoice(page->_kindMatrix.get(), QStringLiteral("Books"),
                          QStringLiteral("Articles"));
    page->updateInfo();
    return page;
}

void DocumentClassPreferencesPageController::setTextview(const core::Ref<ui::TextView> &textView)
{
    _textview = textView;
    // As the delegate, the page gets the edits of the preamble in textDidChange().
    if (textView)
        textView->setDelegate(this);
}

QString DocumentClassPreferencesPageController::settingKey() const
{
    return QStringLiteral("documentClasses");
}

QString DocumentClassPreferencesPageController::titleKey() const
{
    return QStringLiteral("DocumentClasses");
}

core::Ref<core::Array> DocumentClassPreferencesPageController::factoryValue() const
{
    return documentClassesFactoryValue(*core::Bundle::mainBundle());
}

void DocumentClassPreferencesPageController::setPath(const core::Id &)
{
    const QString path = choosePath(QStringLiteral("Select"),
                                    QStringLiteral("Set directory with required files"), true);
    // An empty path means that no directory was chosen, and the entry keeps the one it has.
    if (!path.isEmpty())
        takePath(path);
}

void DocumentClassPreferencesPageController::controlTextDidChange(const core::Id &)
{
    // Writing goes through selectedDic(), while updateInfo() only reads and uses selectedEntry().
    // With nothing selected the typed text is not stored.
    const auto entry = selectedDic();
    if (entry && pathField())
        entry->setObjectForKey(core::str(pathField()->stringValue()), QStringLiteral("path"));
}

void DocumentClassPreferencesPageController::textDidChange(const core::Ref<core::Notification> &)
{
    const auto entry = selectedDic();
    if (entry && _textview)
        entry->setObjectForKey(core::str(_textview->string()), QStringLiteral("preamble"));
}

void DocumentClassPreferencesPageController::updateInfo()
{
    const auto entry = selectedEntry();
    showKindOf(entry.get());
    if (_textview) {
        _textview->setString(textOf(entry.get(), QStringLiteral("preamble")));
        // Without a selected entry there is nowhere to store typing, so the preamble is locked
        // here and the path field below.
        _textview->setEditable(entry != nullptr);
    }
    if (pathField()) {
        pathField()->setStringValue(textOf(entry.get(), QStringLiteral("path")));
        pathField()->setEnabled(entry != nullptr);
    }
}

} // namespace tessaline
