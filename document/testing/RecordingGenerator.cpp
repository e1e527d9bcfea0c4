/*
 * Answers the questions of both generator protocols from the style and the PostScript choice given
 * at construction, and collects what it is told. Each protocol call, questions included, adds a
 * line to _calls, so asking for a count or a tag also shows up in the record. Figure names and
 * file wrappers are two lists that grow together, and the length of the wrapper list numbers the
 * next figure.
 */
#include "RecordingGenerator.h"

#include <document/text/NSStringBibliographyExtension.h>

#include <persistence/objects/FBGlobalID.h>

#include <platform/core/values/Null.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

namespace documenttesting {

namespace {

// "Document 12": the entity and the key, the same for every ID of one object.
QString idText(const core::Ref<keelstone::FBGlobalID> &globalID)
{
    return globalID
               ? QStringLiteral("%1 %2").arg(globalID->entityName()).arg(globalID->primaryKey())
               : QStringLiteral("(nil)");
}

} // namespace

RecordingGenerator::RecordingGenerator(QString bibliographyStyle, bool createPostScript)
    : _style(std::move(bibliographyStyle)), _createPostScript(createPostScript)
{
}

void RecordingGenerator::clear()
{
    // Figure and theorem numbers start at 0 again, while the style and the PostScript choice stay.
    // The arrays are emptied in place, so whoever still holds one of them sees it emptied as well.
    _calls.clear();
    _bibliographyIds.clear();
    _theoremKeys.clear();
    _figureFileNames.clear();
    _figureFileWrappers->removeAllObjects();
    _referenced->removeAllObjects();
    _done->removeAllObjects();
}

bool RecordingGenerator::createPostScript()
{
    _calls << QStringLiteral("createPostScript");
    return _createPostScript;
}

core::Ref<core::Array> RecordingGenerator::figureFileWrappers()
{
    _calls << QStringLiteral("figureFileWrappers");
    return _figureFileWrappers;
}

void RecordingGenerator::addFigureFileWrapperFigure(const core::Ref<ui::FileWrapper> &fileWrapper,
                                                    tessaline::Figure *)
{
    // Without a wrapper nothing is written, but the figure keeps its number: otherwise the
    // next figure would take it and its picture would show twice.
    const QString name =
        QStringLiteral("figure%1.%2")
            .arg(_figureFileWrappers->count())
            .arg(_createPostScript ? QStringLiteral("eps") : QStringLiteral("pdf"));
    _calls << QStringLiteral("addFigureFileWrapper:figure: ") +
                  (fileWrapper ? name : QStringLiteral("(nil)"));
    // The name is listed even when the call line says "(nil)", and Null fills the wrapper's place,
    // so that one index fits both lists.
    _figureFileNames << name;
    _figureFileWrappers->addObject(fileWrapper ? core::Id(fileWrapper) : core::Null::null());
}

void RecordingGenerator::addBibliographyId(const core::Id &bibliographyId)
{
    const QString key = core::textOf(bibliographyId);
    _calls << QStringLiteral("addBibliographyId: ") + key;
    // Citing 12, 7, 12 records three calls but leaves only 12, 7 here.
    if (!_bibliographyIds.contains(key))
        _bibliographyIds << key;
}

QString RecordingGenerator::citeTagForForm(unsigned form)
{
    // This tag stands for a style that is neither of the two below, whatever the form. For those
    // two, form 0 has a tag of its own and every other form shares the second one.
    QString tag = QStringLiteral("\\cite");
    if (tessaline::isApaciteStyle(_style))
        tag = form == 0 ? QStringLiteral("\\fullciteA") : QStringLiteral("\\cite");
    else if (tessaline::isNaturalStyle(_style))
        tag = form == 0 ? QStringLiteral("\\citet") : QStringLiteral("\\citep");
    _calls << QStringLiteral("citeTagForForm: %1 -> %2").arg(form).arg(tag);
    return tag;
}

bool RecordingGenerator::supportsMultipleCitationOptions()
{
    _calls << QStringLiteral("supportsMultipleCitationOptions");
    return tessaline::isNaturalStyle(_style);
}

void RecordingGenerator::registerReferencedGlobalID(
    const core::Ref<keelstone::FBGlobalID> &globalID)
{
    _calls << QStringLiteral("registerReferencedGlobalID: ") + idText(globalID);
    // A nil ID leaves its line in the calls but no entry here. Repeats are kept, unlike those of
    // the bibliography keys.
    if (globalID)
        _referenced->addObject(globalID);
}

void RecordingGenerator::registerDoneGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID)
{
    _calls << QStringLiteral("registerDoneGlobalID: ") + idText(globalID);
    if (globalID)
        _done->addObject(globalID);
}

QString RecordingGenerator::structForTheoremKey(const QString &key)
{
    // A key's number is its position in order of first use, so a repeated key gets its old name:
    // keys a, b, a give theorem_0, theorem_1, theorem_0.
    qsizetype index = _theoremKeys.indexOf(key);
    if (index < 0) {
        index = _theoremKeys.size();
        _theoremKeys << key;
    }
    const QString name = QStringLiteral("theorem_%1").arg(index);
    _calls << QStringLiteral("structForTheoremKey: %1 -> %2").arg(key, name);
    return name;
}

qsizetype RecordingGenerator::numberOfFigures()
{
    _calls << QStringLiteral("numberOfFigures");
    return _figureFileWrappers->count();
}

void RecordingGenerator::addFigureFileWrapperPathType(const core::Ref<ui::FileWrapper> &fileWrapper,
                                                      const QString &path, int type)
{
    _calls << QStringLiteral("addFigureFileWrapper:path:type: %1 %2").arg(path).arg(type);
    // The caller's path is the name here, but the figure still counts: after one such call,
    // addFigureFileWrapperFigure names its figure with number 1.
    _figureFileNames << path;
    _figureFileWrappers->addObject(fileWrapper ? core::Id(fileWrapper) : core::Null::null());
}

} // namespace documenttesting
