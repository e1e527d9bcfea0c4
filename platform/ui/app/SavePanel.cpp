/*
 * Runs a Qt file dialog embedded in a panel's content view and turns its result into a modal
 * answer. runPanel sets up the dialog and enters the modal loop; the dialog's finished signal
 * stops that loop with OKButton or CancelButton, and after OK the paths go into chosen, where
 * filename() reads them. The dialog is made once and reused, so each run sets its mode, filters
 * and labels afresh.
 */
#include "SavePanel.h"

#include "SavePanel_p.h"

#include "Application.h"
#include "Guard_p.h"
#include "View.h"

#include <platform/core/runtime/Class.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QVBoxLayout>

namespace ui {

CORE_DEFINE_CLASS(SavePanel, Panel, "SavePanel")
{
    c.alias(QStringLiteral("NSSavePanel"));
}

SavePanel::SavePanel() : p(std::make_unique<Parts>())
{
    QWidget *content = contentView()->widget();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // Qt's own dialog, never the desktop's, so that it runs as a panel of this window.
    auto *dialog = new QFileDialog(content);
    // A QDialog is a window even when it has a parent; this flag makes it a plain child that the
    // layout can place.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    layout->addWidget(dialog);
    p->dialog = dialog;
    QObject::connect(dialog, &QDialog::finished, [](int result) {
        detail::guarded([result] {
            Application::sharedApplication()->stopModalWithCode(
                result == QDialog::Accepted ? OKButton : CancelButton);
        });
    });
    setContentSize({560, 400});
}

SavePanel::~SavePanel() = default;

core::Ref<SavePanel> SavePanel::savePanel()
{
    return core::make<SavePanel>();
}

void SavePanel::setPrompt(const QString &prompt)
{
    p->prompt = prompt;
}

QString SavePanel::prompt() const
{
    return p->prompt;
}

void SavePanel::setRequiredFileType(const QString &type)
{
    p->requiredType = type;
}

QString SavePanel::requiredFileType() const
{
    return p->requiredType;
}

int SavePanel::runModalForDirectoryFile(const QString &directory, const QString &file)
{
    return runPanel(directory, file, {}, false);
}

int SavePanel::runPanel(const QString &directory, const QString &file, const QStringList &types,
                        bool opening)
{
    // Code that runs during the modal loop may release the panel, and its members are still read
    // afterwards.
    core::Ref<SavePanel> keep(this);
    QFileDialog *dialog = p->dialog;
    if (!dialog)
        return CancelButton;
    // The folder mode needs files switched off, and multiple counts in the file modes alone.
    dialog->setAcceptMode(opening ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (!opening)
        dialog->setFileMode(QFileDialog::AnyFile);
    else if (p->canChooseDirectories && !p->canChooseFiles)
        dialog->setFileMode(QFileDialog::Directory);
    else
        dialog->setFileMode(p->multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // All types go into one filter: "png" and "jpg" give "*.png *.jpg", so both kinds show
    // together. When saving, a required type replaces the list.
    QStringList patterns;
    for (const QString &type : types)
        patterns << QStringLiteral("*.") + type;
    if (!opening && !p->requiredType.isEmpty())
        patterns = {QStringLiteral("*.") + p->requiredType};
    dialog->setNameFilters(patterns.isEmpty() ? QStringList()
                                              : QStringList{patterns.join(QLatin1Char(' '))});
    dialog->setDefaultSuffix(opening ? QString() : p->requiredType);
    dialog->setDirectory(directory.isEmpty() ? QDir::homePath() : directory);
    if (!file.isEmpty())
        dialog->selectFile(file);
    dialog->setLabelText(QFileDialog::Accept,
                         p->prompt.isEmpty()
                             ? (opening ? QStringLiteral("Open") : QStringLiteral("Save"))
                             : p->prompt);
    dialog->setWindowTitle(title());
    dialog->show();
    // Clears the results of the run before, so a cancelled run leaves none. Paths passed to
    // chooseFilenames before this point are dropped too.
    p->chosen.clear();
    p->scripted.clear();
    const int code = Application::sharedApplication()->runModalForWindow(this);
    orderOut(nullptr);
    // Any other code counts as a cancel, also one that did not come from the dialog.
    if (code != OKButton)
        return CancelButton;
    p->chosen = chosenPaths();
    return OKButton;
}

QStringList SavePanel::chosenPaths() const
{
    // Paths given by program win over the dialog's selection; an empty list falls back to the
    // selection.
    QStringList paths =
        p->scripted.isEmpty() && p->dialog ? p->dialog->selectedFiles() : p->scripted;
    const bool saving = p->dialog && p->dialog->acceptMode() == QFileDialog::AcceptSave;
    for (QString &path : paths) {
        path = QFileInfo(path).absoluteFilePath();
        // Qt's default suffix completes just those names that have no extension. With the type
        // "txt", "notes.old" becomes "notes.old.txt" here, while "notes.txt" stays as it is.
        if (saving && !p->requiredType.isEmpty() &&
            !path.endsWith(QLatin1Char('.') + p->requiredType))
            path += QLatin1Char('.') + p->requiredType;
    }
    return paths;
}

QString SavePanel::filename() const
{
    return p->chosen.isEmpty() ? QString() : p->chosen.first();
}

QString SavePanel::directory() const
{
    return p->dialog ? p->dialog->directory().absolutePath() : QString();
}

void SavePanel::chooseFilenames(const QStringList &paths)
{
    // The paths must be stored before done(), which emits finished and so ends the run that reads
    // them.
    p->scripted = paths;
    // done() is protected in QFileDialog, hence the call through QDialog. It skips the checks that
    // QFileDialog makes when the user accepts.
    if (p->dialog && p->dialog->isVisible())
        static_cast<QDialog *>(p->dialog.data())->done(QDialog::Accepted);
}

void SavePanel::cancel()
{
    if (p->dialog && p->dialog->isVisible())
        static_cast<QDialog *>(p->dialog.data())->done(QDialog::Rejected);
}

QWidget *SavePanel::dialogWidget() const
{
    return p->dialog.data();
}

} // namespace ui
