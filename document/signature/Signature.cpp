/*
 * Keeps authors and modifications in two arrays tied by position: a modification holds its
 * author's index, so whatever removes an author must renumber the modifications with it. Storing
 * goes from propertyList through serialization to encoding, and loading runs the same steps
 * backwards, ending in nil at the first one that fails. Both directions ask signaturePassword, so
 * a setting changed between them keeps the data from being read. Author 0 is never removed, and
 * new authors are appended at the end, which leaves existing positions valid.
 */
#include "Signature.h"

#include "Author.h"
#include "Modification.h"

#include <document/settings/FBUserDefaults.h>

#include <persistence/foundation/FBStringCoder.h>
#include <persistence/foundation/FBStringLatexExtension.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace tessaline {

CORE_DEFINE_CLASS(Signature, core::Object, "Signature") {}

namespace {

// Stored data is read back by these two names, so changing one loses that list from existing
// signatures.
const QString AuthorsKey = QStringLiteral("authors");
const QString ModificationsKey = QStringLiteral("modifications");

// Stored signatures are coded with this unless the setting names another password; every
// process that reads or writes signatures must use the same one.
QString signaturePassword()
{
    static const QString builtIn = QStringLiteral("vandrilto");
    const auto setting = core::cast<core::String>(
        FBUserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("signaturePassword")));
    // A setting that is absent, not a string or empty falls back to the built-in one; it is looked
    // up anew on each call.
    return setting && !setting->string().isEmpty() ? setting->string() : builtIn;
}

core::Ref<core::Array> arrayOf(const core::Ref<core::MutableArray> &members)
{
    auto out = core::MutableArray::with();
    for (const core::Id &member : *members) {
        if (const auto author = core::cast<Author>(member))
            out->addObject(author->propertyList());
        else if (const auto modification = core::cast<Modification>(member))
            out->addObject(modification->propertyList());
    }
    return out;
}

} // namespace

Signature::Signature()
    : _authors(core::MutableArray::with()), _modifications(core::MutableArray::with())
{
}

core::Ref<Signature> Signature::initWithAuthor(const core::Ref<Author> &author)
{
    auto signature = core::make<Signature>();
    if (author)
        signature->_authors->addObject(author);
    return signature;
}

core::Ref<Signature> Signature::initWithPropertyList(const core::Id &plist)
{
    const auto dictionary = core::cast<core::Dictionary>(plist);
    if (!dictionary)
        return {};
    auto signature = core::make<Signature>();
    if (const auto authors = core::cast<core::Array>(dictionary->objectForKey(AuthorsKey)))
        for (const core::Id &entry : *authors)
            if (const auto d = core::cast<core::Dictionary>(entry))
                signature->_authors->addObject(Author::initWithPropertyList(d));
    // Tested before the modifications are read, as they have no meaning without authors to point
    // at.
    if (signature->_authors->isEmpty())
        return {};
    if (const auto mods = core::cast<core::Array>(dictionary->objectForKey(ModificationsKey)))
        for (const core::Id &entry : *mods)
            if (const auto d = core::cast<core::Dictionary>(entry))
                signature->_modifications->addObject(Modification::initWithPropertyList(d));
    return signature;
}

core::Ref<Signature> Signature::initWithSerializedRepresentation(const core::Ref<core::Data> &data)
{
    if (!data || data->length() == 0)
        return {};
    const std::optional<QByteArray> decoded =
        keelstone::FBStringCoder::decodeData(data->bytes(), signaturePassword());
    if (!decoded)
        return {};
    const core::Result<core::Id> plist = core::readSerializedPropertyList(*decoded);
    return plist.ok() ? initWithPropertyList(plist.value()) : nullptr;
}

core::Ref<core::Data> Signature::serializedRepresentation() const
{
    const std::optional<QByteArray> encoded = keelstone::FBStringCoder::encodeData(
        core::serializePropertyList(propertyList()), signaturePassword());
    return encoded ? core::Data::with(*encoded) : nullptr;
}

core::Ref<core::Dictionary> Signature::propertyList() const
{
    return core::Dictionary::with(
        {{AuthorsKey, arrayOf(_authors)}, {ModificationsKey, arrayOf(_modifications)}});
}

core::Ref<Author> Signature::author() const
{
    return core::cast<Author>(_authors->firstObject());
}

core::Ref<core::Array> Signature::modifications() const
{
    auto out = core::MutableArray::with();
    for (const core::Id &member : *_modifications) {
        const auto modification = core::cast<Modification>(member);
        const int id = modification->authorId();
        // With two authors the valid ids are 0 and 1; an id of 2 or -1 is passed over instead of
        // reading outside the array.
        if (id < 0 || id >= _authors->count())
            continue;
        auto entry = core::MutableDictionary::with(
            {{QStringLiteral("author"), _authors->objectAtIndex(id)}});
        // An undated modification keeps its place in the list, with the author alone.
        if (modification->date())
            entry->setObjectForKey(modification->date(), QStringLiteral("date"));
        out->addObject(entry);
    }
    return out;
}

void Signature::addAuthor(const core::Ref<Author> &author)
{
    if (author)
        _authors->addObject(author);
}

void Signature::removeAuthorAtIndex(qsizetype index)
{
    if (index > 0 && index < _authors->count())
        removeAuthorsAtIndexes({index});
}

void Signature::removeAuthor(const core::Ref<Author> &author)
{
    const qsizetype first = author ? _authors->indexOfObject(author) : -1;
    // Ends here for a nil author, one not found (-1) and the first author (0).
    if (first <= 0)
        return;
    std::vector<qsizetype> equal;
    // For authors A, B, C, B and the argument B this collects 1 and 3, in the rising order
    // removeAuthorsAtIndexes depends on.
    for (qsizetype i = first; i < _authors->count(); ++i)
        if (_authors->objectAtIndex(i)->isEqual(author.get()))
            equal.push_back(i);
    removeAuthorsAtIndexes(equal);
}

// Each remaining modification moves down by the number of removed authors before its own,
// so that it keeps naming its author also when several equal authors leave at once.
void Signature::removeAuthorsAtIndexes(const std::vector<qsizetype> &indexes)
{
    const auto removed = [&](qsizetype i) {
        return std::find(indexes.begin(), indexes.end(), i) != indexes.end();
    };
    auto kept = core::MutableArray::with();
    for (const core::Id &member : *_modifications) {
        const auto modification = core::cast<Modification>(member);
        const int id = modification->authorId();
        // A modification goes with its author; kept, its id would name whoever moves into that
        // place.
        if (removed(id))
            continue;
        // Removing 1 and 3 turns id 4 into 2, as both lie below it, and id 2 into 1.
        const auto below =
            std::count_if(indexes.begin(), indexes.end(), [id](qsizetype i) { return i < id; });
        modification->setAuthorId(id - int(below));
        kept->addObject(modification);
    }
    _modifications = kept;
    // From the highest index down, since removing 1 first would shift the author at 3 to 2. The
    // ids above were computed from the old positions.
    for (auto i = indexes.rbegin(); i != indexes.rend(); ++i)
        _authors->removeObjectAtIndex(*i);
}

void Signature::registerModificationByUser(const core::Ref<Author> &author)
{
    if (!author)
        return;
    qsizetype position = _authors->indexOfObject(author);
    // An unknown author takes the next position, so with three authors the new id is 3.
    if (position < 0) {
        _authors->addObject(author);
        position = _authors->count() - 1;
    }
    auto modification = Modification::modificationWithAuthorIdDate(
        int(position), core::CalendarDate::calendarDate());
    // Compared with the last entry alone: modifications by A, A, B, A become A, B, A, each run
    // keeping its newest date.
    if (const core::Id last = _modifications->lastObject();
        last && last->isEqual(modification.get()))
        _modifications->removeLastObject();
    _modifications->addObject(modification);
}

QString Signature::authorStringForTitlePage() const
{
    using keelstone::latexRepresentation;
    QString out;
    for (qsizetype i = 0; i < _authors->count(); ++i) {
        const auto author = core::cast<Author>(_authors->objectAtIndex(i));
        if (i > 0)
            out += QStringLiteral(" \\and ");
        // Name A, thanks T, organization O and an address of lines S and C come out as
        // A\thanks{T}\\O\\S\\C.
        out += latexRepresentation(author->name());
        if (!author->thanks().isEmpty())
            out += QStringLiteral("\\thanks{") + latexRepresentation(author->thanks()) + u'}';
        if (!author->organization().isEmpty())
            out += QStringLiteral("\\\\") + latexRepresentation(author->organization());
        // Splitting an empty string yields one empty line, which would add a stray line break.
        if (!author->address().isEmpty())
            for (const QString &line : author->address().split(u'\n'))
                out += QStringLiteral("\\\\") + latexRepresentation(line);
    }
    return out;
}

} // namespace tessaline
