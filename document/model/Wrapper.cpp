#include "Wrapper.h"

#include "PropertyFile_p.h"

#include <document/settings/FBUserDefaults.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Data.h>
#include <platform/ui/files/FileWrapper.h>

namespace tessaline {

CORE_DEFINE_CLASS(Wrapper, Property, "Wrapper")
{
    c.method("fileWrapper", [](Wrapper &w) { return w.fileWrapper(); });
    c.method("setFileWrapper:", &Wrapper::setFileWrapper);
    c.method("hasRichScreenPresentation", [](Wrapper &w) { return w.hasRichScreenPresentation(); });
}

Wrapper::Wrapper() = default;
Wrapper::~Wrapper() = default;

void Wrapper::setFileWrapper(const core::Ref<ui::FileWrapper> &fileWrapper)
{
    _fileWrapper = fileWrapper;
    takeValueForKey(fileWrapper ? fileWrapper->serializedRepresentation() : nullptr,
                    QStringLiteral("data"));
}

core::Ref<ui::FileWrapper> Wrapper::fileWrapper()
{
    if (_fileWrapper)
        return _fileWrapper;
    _fileWrapper = fileWrapperFromData(valueForKey(QStringLiteral("data")));
    if (!_fileWrapper || !hasRichScreenPresentation())
        return _fileWrapper;
    // The name comes from stored data: it must stay one name inside the private folder.
    const QString name = _fileWrapper->preferredFilename();
    const QString folder = core::InstallPaths::temporaryFolder();
    if (folder.isEmpty() || !ui::FileWrapper::isValidFilename(name))
        return _fileWrapper;
    const QString path = folder + u'/' + name;
    const core::Ref<ui::FileWrapper> onDisk =
        _fileWrapper->writeToFileAtomicallyUpdateFilenames(path, true, true)
            ? ui::FileWrapper::initWithPath(path)
            : nullptr;
    if (onDisk)
        _fileWrapper = onDisk;
    else
        core::Log::warning(
            QStringLiteral("The movie %1 could not be written to %2; it stays in memory")
                .arg(name, folder));
    return _fileWrapper;
}

bool Wrapper::hasRichScreenPresentation()
{
    return fileExtensionIs(_fileWrapper, u"MOV") &&
           FBUserDefaults::standardUserDefaults()->integerForKey(
               QStringLiteral("moviePresentation")) == 0;
}

QString Wrapper::linkRepresentationWithLink(Link *)
{
    const core::Ref<ui::FileWrapper> wrapper = fileWrapper();
    const QString name = wrapper ? wrapper->preferredFilename() : QString();
    return name.isEmpty() ? QStringLiteral("Link to an attachment") : name;
}

} // namespace tessaline
