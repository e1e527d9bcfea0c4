// The files beside "output.tex": the bibliography package and style files the job requires, and
// the support files of the chosen document class.
#include "MainController.h"

#include <document/settings/FBUserDefaults.h>

#include <tools/common/JobDictionary.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QFileInfo>
#include <QSaveFile>

namespace lexwrite {

void MainController::writeRequiredBibFiles(const core::Ref<core::Dictionary> &files)
{
    if (!files)
        return;
    // A registered style or package is named by its full path; LaTeX and BibTeX look for it
    // in the tree by its last component, so that is where it goes. Failures are not reported.
    const core::Ref<core::Array> names = files->allKeys();
    for (const core::Id &key : *names) {
        auto name = core::cast<core::String>(key);
        auto text = core::cast<core::String>(files->objectForKey(key));
        if (!name || !text)
            continue;
        const QString last = QFileInfo(name->string()).fileName();
        if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
            continue;
        QSaveFile file(_latexPath + u'/' + last);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text->string().toUtf8());
            file.commit();
        }
    }
}

bool MainController::copyDocumentClassFiles(const QString &documentClass)
{
    QString path;
    if (auto classes =
            core::cast<core::Array>(tessaline::FBUserDefaults::standardUserDefaults()->objectForKey(
                QStringLiteral("documentClasses"))))
        for (const core::Id &each : *classes)
            if (auto entry = core::cast<core::Dictionary>(each);
                entry && jobtool::stringForKey(entry, QStringLiteral("name")) == documentClass)
                path = jobtool::stringForKey(entry, QStringLiteral("path"));
    if (path.isEmpty())
        return true;
    // Every level below the class folder, each folder in name order, following no link.
    auto *files = core::FileManager::defaultManager();
    QStringList pending{path};
    while (!pending.isEmpty()) {
        const QString folder = pending.takeFirst();
        auto names = files->contentsOfDirectoryAtPath(folder);
        if (!names)
            continue;
        QStringList sorted;
        for (const core::Id &each : *names)
            if (auto name = core::cast<core::String>(each))
                sorted.append(name->string());
        sorted.sort();
        QStringList below;
        for (const QString &name : std::as_const(sorted)) {
            const QString item = folder + u'/' + name;
            QString error;
            if (!files->copyPath(item, _latexPath + u'/' + name, &error)) {
                _errorMessage = error;
                printString(_errorMessage + u'\n');
                return false;
            }
            bool isDirectory = false;
            auto attributes = files->fileAttributesAtPath(item, false);
            if (attributes && files->fileExistsAtPath(item, &isDirectory) && isDirectory &&
                !QFileInfo(item).isSymLink())
                below.append(item);
        }
        pending = below + pending;
    }
    return true;
}

} // namespace lexwrite
