/*
 * Keeps a stored folder in step with a directory on disk and supplies the images, title and root
 * objects used to show it. The main flow is updateFromFileWrapperWithPath: it indexes the stored
 * files by name, reuses or creates an object for a directory entry, fills it with text or data,
 * then detaches what found no entry. Signature handling comes from SignedRoot and follows the
 * object's life: creation is stamped on insertion, the decoded signature is forgotten on fetch and
 * invalidation, and it is stored before a save.
 */
#include "Folder.h"

#include "FolderFile.h"
#include "FolderFile_p.h"
#include "TessalineBundle_p.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/io/FileManager.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Image.h>

#include <QHash>
#include <QSet>
#include <QStringDecoder>

namespace tessaline {

CORE_DEFINE_CLASS(Folder, keelstone::FBObject, "Folder")
{
    c.classMethod("smallImage", [] { return Folder::smallImage(); });
    c.classMethod("bigImage", [] { return Folder::bigImage(); });
    c.classMethod("textExtensions", [] { return Folder::textExtensions(); });
    c.method("string", [](Folder &f) { return f.string(); });
    c.method("presentableRootObject", [](Folder &f) { return f.presentableRootObject(); });
    c.method("printableRootObject", [](Folder &f) { return f.printableRootObject(); });
}

namespace {
const QString Files = QStringLiteral("files");
const QString Name = QStringLiteral("name");
const QString Text = QStringLiteral("text");
const QString DataKey = QStringLiteral("data");

const QStringList &extensions()
{
    static const QStringList list{QStringLiteral("tex"), QStringLiteral("bib"), QStringLiteral("m"),
                                  QStringLiteral("c"), QStringLiteral("h")};
    return list;
}

// The contents of a regular file as UTF-8 text; null when it cannot be read or is not UTF-8.
QString textAt(const QString &path)
{
    const core::Ref<core::Data> bytes = core::FileManager::defaultManager()->contentsAtPath(path);
    if (!bytes)
        return {};
    // Stateless makes a sequence cut off at the end an error instead of state kept for a next
    // call: the bytes 41 C3 are refused, not read as "A". The conversion runs when the result is
    // assigned to the QString, so hasError must be asked after that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes->bytes());
    if (decoder.hasError())
        return {};
    // Null tells the caller that reading failed, so an empty file, which may decode to a null
    // string, has to come back non-null or it would be stored as data.
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

Folder::Folder()
    : SignedRoot(QStringLiteral("Dummy User"), QStringLiteral("Brambleton Corporation"))
{
}

Folder::~Folder() = default;

core::Ref<ui::Image> Folder::smallImage()
{
    static const core::Ref<ui::Image> image = tessalineImageNamed(QStringLiteral("FolderSmall"));
    return image;
}

core::Ref<ui::Image> Folder::bigImage()
{
    static const core::Ref<ui::Image> image = tessalineImageNamed(QStringLiteral("FolderBig"));
    return image;
}

core::Ref<core::Array> Folder::textExtensions()
{
    auto array = core::MutableArray::with();
    for (const QString &e : extensions())
        array->addObject(core::str(e));
    return array;
}

bool Folder::isTextExtension(const QString &extension)
{
    return extensions().contains(extension);
}

core::Class *Folder::controllerClass() const
{
    return core::Class::named(QStringLiteral("FolderController"));
}

core::Ref<keelstone::FBObject> Folder::presentableRootObject()
{
    return core::Ref<keelstone::FBObject>(this);
}

core::Ref<keelstone::FBObject> Folder::printableRootObject()
{
    return {};
}

QString Folder::title()
{
    return core::textOf(valueForKey(QStringLiteral("title")));
}

void Folder::setTitle(const QString &title)
{
    // A null title clears the value, after which string() answers "Untitled".
    takeValueForKey(title.isNull() ? nullptr : core::str(title), QStringLiteral("title"));
}

QString Folder::string()
{
    const QString t = title();
    return t.isNull() ? QStringLiteral("Untitled") : t;
}

// With a.tex stored twice and b.tex once, and a directory holding a.tex and c.tex, the second
// a.tex is refreshed, c.tex is created, and the first a.tex and b.tex leave. A renamed file thus
// comes in as a new object. A null wrapper, or one without a table of entries, makes every stored
// file leave.
void Folder::updateFromFileWrapperWithPath(const core::Ref<ui::FileWrapper> &wrapper,
                                           const QString &path)
{
    // Matching by name through one table keeps the check linear in the files held.
    QHash<QString, core::Ref<FolderFile>> byName;
    // Filled before anything is created, so it lists the files held at the start, and new ones are
    // not weighed for removal.
    QList<core::Ref<FolderFile>> stale;
    if (const auto files = core::cast<core::Array>(valueForKey(Files)))
        for (const core::Id &member : *files)
            if (const auto file = core::cast<FolderFile>(member)) {
                byName.insert(file->name(), file); // the last of one name wins
                stale.append(file);
            }
    const core::Ref<core::Dictionary> wrappers = wrapper ? wrapper->fileWrappers() : nullptr;
    // Holds bare addresses; the references in byName keep those objects alive until the comparison
    // below.
    QSet<FolderFile *> kept;
    if (wrappers)
        for (const auto &entry : *wrappers) {
            const QString name = core::textOf(entry.key);
            const auto child = core::cast<ui::FileWrapper>(entry.value);
            if (!child)
                continue;
            core::Ref<FolderFile> file = byName.value(name);
            if (!file) {
                file = core::cast<FolderFile>(createObjectForEntity(
                    editingContext()->model()->entityNamed(QStringLiteral("FolderFile"))));
                // The context must take the object before the folder points at it; a refused one
                // is skipped while the other entries go on.
                if (!file || !editingContext()->insertObject(file))
                    continue;
                addObjectToBothSidesOfRelationshipWithKey(file, Files);
                file->takeValueForKey(core::str(name), Name);
                byName.insert(name, file);
            }
            kept.insert(file.get());
            // A text file must read back as UTF-8; anything else is kept whole as data.
            const QString text = isTextExtension(fileNameExtension(name)) && child->isRegularFile()
                                     ? textAt(path + u'/' + name)
                                     : QString();
            // One of the two values is set and the other cleared, because a file can change sides
            // between two updates and writeToDirectory prefers text: a stale text would hide newer
            // data.
            if (!text.isNull()) {
                file->setIsDirectory(false);
                file->takeValueForKey(core::str(text), Text);
                file->takeValueForKey(nullptr, DataKey);
            } else {
                file->setIsDirectory(child->isDirectory());
                file->takeValueForKey(nullptr, Text);
                file->takeValueForKey(child->serializedRepresentation(), DataKey);
            }
        }
    auto leaving = core::MutableArray::with();
    for (const auto &file : stale)
        if (!kept.contains(file.get()))
            leaving->addObject(file);
    if (leaving->count() > 0)
        removeObjectsFromBothSidesOfRelationshipWithKey(leaving, Files);
}

void Folder::awakeFromInsertionInEditingContext(
    const core::Ref<keelstone::FBEditingContext> &context)
{
    FBObject::awakeFromInsertionInEditingContext(context);
    stampCreation();
}

// The signature is decoded when it is first needed, from the row as it then stands.
void Folder::awakeFromFetchInEditingContext(const core::Ref<keelstone::FBEditingContext> &context)
{
    FBObject::awakeFromFetchInEditingContext(context);
    forgetSignature();
}

void Folder::invalidate()
{
    FBObject::invalidate();
    forgetSignature();
}

// The check before a save doubles as the moment to write the signature into the object's values;
// the empty answer raises no objection.
core::Ref<core::Exception> Folder::validateForSave()
{
    storeSignature();
    return {};
}

} // namespace tessaline
