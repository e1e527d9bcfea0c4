/*
 * Turns a bibliography entry into its list text, citation label and BibTeX text, guided by one
 * constant table of entry types. The table, made on first use, supplies the fields that must be
 * filled before saving and the order in which export writes them. The row keys are derived from
 * that table, so the indexes in InputType::written, the names in RowKeys and the value slots of
 * latexRepresentation all count alike. The short author list feeds authorLabel, which feeds the
 * citation text. A stored type outside the table falls back to "misc", so validation and export
 * always have a row to work with.
 */
#include "Bibliography.h"

#include "Link.h"
#include "TessalineBundle_p.h"

#include <persistence/foundation/FBStringLatexExtension.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Image.h>

#include <array>
#include <vector>

namespace tessaline {

// Registers methods that take no argument under their names. The table look-ups that need a
// denotation or an index are not in this list.
CORE_DEFINE_CLASS(Bibliography, keelstone::FBObject, "Bibliography")
{
    c.classMethod("smallImage", [] { return Bibliography::smallImage(); });
    c.classMethod("numberOfInputTypes",
                  [] { return static_cast<long long>(Bibliography::numberOfInputTypes()); });
    c.classMethod("inputTypes", [] { return Bibliography::inputTypes(); });
    c.classMethod("fields", [] { return Bibliography::fields(); });
    c.method("string", [](Bibliography &b) { return b.string(); });
    c.method("tableViewDescription", [](Bibliography &b) { return b.tableViewDescription(); });
    c.method("abbreviatedTitle", [](Bibliography &b) { return b.abbreviatedTitle(); });
    c.method("abbreviatedAuthors", [](Bibliography &b) { return b.abbreviatedAuthors(); });
    c.method("authorLabel", [](Bibliography &b) { return b.authorLabel(); });
    c.method("yearLabel", [](Bibliography &b) { return b.yearLabel(); });
    c.method("lastname", [](Bibliography &b) { return b.lastname(); });
    c.method("latexRepresentation", [](Bibliography &b) { return b.latexRepresentation(); });
    c.method("presentableRootObject", [](Bibliography &b) { return b.presentableRootObject(); });
    c.method("printableRootObject", [](Bibliography &b) { return b.printableRootObject(); });
}

namespace {

// One row of the entry-type table. The field names are held twice: as string lists for the loops
// in this file, and as core arrays that the static look-ups can hand out without building them on
// every call.
struct InputType
{
    QString denotation;
    QStringList mandatory;
    QStringList optional;
    core::Ref<core::Array> mandatoryFields;
    core::Ref<core::Array> optionalFields;
    // The mandatory, then the optional fields, as indexes into the row keys (rowKeyNames).
    std::vector<int> written;
};

core::Ref<core::Array> arrayOf(const QStringList &names)
{
    std::vector<core::Id> items;
    items.reserve(size_t(names.size()));
    for (const QString &name : names)
        items.push_back(core::str(name));
    return core::Array::with(std::move(items));
}

// The keys the BibTeX text reads of an entry's row: the type, the key, then every field in the
// order the rows first name it.
QStringList rowKeyNames(const std::vector<InputType> &table)
{
    // These two names must stay in front, at the places InputTypeKey and PrimaryKey give. The
    // table comes in as a parameter because inputTypeTable() calls this function while its own
    // static is still being made; asking for inputTypeTable() here would enter that initialisation
    // a second time, which is undefined.
    QStringList names = {QStringLiteral("inputType"), QStringLiteral("bibliographyId")};
    for (const InputType &type : table)
        for (const QString &field : type.mandatory + type.optional)
            if (!names.contains(field))
                names << field;
    return names;
}

const std::vector<InputType> &inputTypeTable()
{
    // The order of the rows is part of the stored data, since an entry keeps its type as a row
    // number. A row inserted in the middle would change the type of existing entries and move
    // "misc" away from MiscRow.
    static const std::vector<InputType> table = [] {
        const struct
        {
            const char *denotation, *mandatory, *optional;
        } rows[] = {
            {"article", "author title journal year", "volume number pages month note"},
            {"book", "title publisher year",
             "author editor volume number series address edition month note"},
            {"booklet", "title", "author howpublished address month year note"},
            {"inbook", "title publisher type year",
             "author editor chapter pages volume number series address edition month note"},
            {"incollection", "author publisher year",
             "editor volume number type series edition chapter pages address month note"},
            {"inproceedings", "author title booktitle year",
             "editor volume number organization series pages publisher address month note"},
            {"manual", "title", "author organization address edition month year note"},
            {"masterthesis", "author title school year", "address month note type"},
            {"misc", "", "author title howpublished month year note"},
            {"phdthesis", "author title school year", "address month note type"},
            {"proceedings", "title year",
             "editor publisher volume number organization series address month note"},
            {"techreport", "author title institution year", "type number address month note"},
            {"unpublished", "author title note", "month year"},
        };
        std::vector<InputType> out;
        for (const auto &row : rows) {
            InputType type;
            type.denotation = QString::fromLatin1(row.denotation);
            // Empty parts are skipped for the sake of "misc", whose mandatory text is empty: it
            // must give an empty list, not a list with one empty name that validateForSave would
            // then look up and find missing.
            type.mandatory = QString::fromLatin1(row.mandatory).split(u' ', Qt::SkipEmptyParts);
            type.optional = QString::fromLatin1(row.optional).split(u' ', Qt::SkipEmptyParts);
            type.mandatoryFields = arrayOf(type.mandatory);
            type.optionalFields = arrayOf(type.optional);
            out.push_back(std::move(type));
        }
        // This needs a second loop, as the key names are complete only when every row has been
        // read. For "book" the indexes begin 3, 11, 5, 2 (title, publisher, year, author), because
        // "article" has already named author, title and year, and publisher is new.
        const QStringList names = rowKeyNames(out);
        for (InputType &type : out)
            for (const QString &field : type.mandatory + type.optional)
                type.written.push_back(int(names.indexOf(field)));
        return out;
    }();
    return table;
}

// The row that a denotation names; the last one, as the table may be searched from its end.
const InputType *rowOf(const QString &denotation)
{
    // The denotations differ from one another, so searching from the end finds the same row as
    // indexForInputType does from the front. The pointer returned stays valid because the table is
    // not changed once it is made.
    const std::vector<InputType> &table = inputTypeTable();
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->denotation == denotation)
            return &*it;
    return nullptr;
}

// The row keys with the hashes they have in a dictionary, so that one pass over an entry's
// values finds them all.
struct RowKeys
{
    QStringList names;
    std::vector<size_t> hashes;
};

// Places of the leading names in rowKeyNames; an unscoped enum, so that they index the value array
// directly.
enum : int
{
    InputTypeKey = 0,
    PrimaryKey = 1,
    FirstFieldKey = 2
};

const RowKeys &rowKeys()
{
    // A name and its hash share one index, and that index is also what InputType::written holds.
    // The present table gives 23 keys, 0 to 22.
    static const RowKeys keys = [] {
        RowKeys out;
        out.names = rowKeyNames(inputTypeTable());
        for (const QString &name : out.names)
            out.hashes.push_back(core::String::hashOf(name));
        return out;
    }();
    return keys;
}

// The row of "misc" counted from 0; it has to follow the table if the rows ever move.
constexpr qsizetype MiscRow = 8;
constexpr qsizetype TitleLength = 32;

// The text of a value that is a text; nullptr otherwise. By class rather than by a cast: this
// runs for every value of every entry written.
const QString *textOfValue(const core::Object *value)
{
    // The class must match exactly: an object of some other class, even one derived from these
    // two, gives nullptr. The pointer returned reaches into the value, so it may be used only
    // while that value is alive and unchanged.
    const core::Class *c = value ? value->classObject() : nullptr;
    if (c != core::String::staticClass() && c != core::MutableString::staticClass())
        return nullptr;
    return &static_cast<const core::String *>(value)->string();
}

const QString *textOfValue(const core::Id &value)
{
    return textOfValue(value.get());
}

// The row a stored "inputType" names; "misc" outside the table, "article" without value.
qsizetype rowOfValue(const core::Object *value)
{
    // Starting at 0 makes an entry without a stored type an "article". A stored number or text is
    // read as a row, so 12 is "unpublished", while 13 or -1 ends up at 8, "misc".
    long long row = 0;
    if (const auto *number = dynamic_cast<const core::Number *>(value))
        row = number->longLongValue();
    else if (value)
        row = core::String(core::textOf(value)).longLongValue();
    return row >= 0 && row < qsizetype(inputTypeTable().size()) ? qsizetype(row) : MiscRow;
}

// A value that is a text that is not empty; a null text otherwise.
QString nonEmptyText(const core::Id &value)
{
    const QString *text = textOfValue(value);
    // Missing, empty and non-text values all come out as a null text, so callers need to test
    // isNull() alone.
    return text && !text->isEmpty() ? *text : QString();
}

QString fieldText(keelstone::FBObject &entry, const QString &field)
{
    return nonEmptyText(entry.valueForKey(field));
}

} // namespace

Bibliography::Bibliography() = default;
Bibliography::~Bibliography() = default;

qsizetype Bibliography::numberOfInputTypes()
{
    return qsizetype(inputTypeTable().size());
}

core::Ref<core::Array> Bibliography::inputTypes()
{
    // Listed in table order, so a position in this array is also the row number an entry stores.
    static const core::Ref<core::Array> denotations = [] {
        QStringList names;
        for (const InputType &type : inputTypeTable())
            names << type.denotation;
        return arrayOf(names);
    }();
    return denotations;
}

core::Ref<core::Array> Bibliography::fields()
{
    // Follows the same first-named order as rowKeyNames but without the type and the key, so field
    // i here is row key i + 2.
    static const core::Ref<core::Array> all = [] {
        QStringList names;
        for (const InputType &type : inputTypeTable())
            for (const QString &field : type.mandatory + type.optional)
                if (!names.contains(field))
                    names << field;
        return arrayOf(names);
    }();
    return all;
}

qsizetype Bibliography::indexForInputType(const QString &inputType)
{
    const std::vector<InputType> &table = inputTypeTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].denotation == inputType)
            return qsizetype(i);
    return -1;
}

core::Ref<core::String> Bibliography::inputTypeAtIndex(qsizetype index)
{
    if (index < 0 || index >= numberOfInputTypes())
        return {};
    return core::str(inputTypeTable()[size_t(index)].denotation);
}

core::Ref<core::Array> Bibliography::mandatoryFieldsForInputType(const QString &inputType)
{
    const InputType *row = rowOf(inputType);
    return row ? row->mandatoryFields : nullptr;
}

core::Ref<core::Array> Bibliography::optionalFieldsForInputType(const QString &inputType)
{
    const InputType *row = rowOf(inputType);
    return row ? row->optionalFields : nullptr;
}

core::Ref<core::String>
Bibliography::abbreviatedAuthorsWithString(const core::Ref<core::String> &authors)
{
    if (!authors)
        return {};
    // A comma decides for the "Last, First" form, otherwise the last blank splits off the last
    // word: "Knuth, Donald and Leslie Lamport" gives "Knuth / Lamport". An empty text splits into
    // one empty name and so gives an empty text, not nil.
    QStringList names;
    for (const QString &name : authors->string().split(QStringLiteral(" and "))) {
        const qsizetype comma = name.indexOf(u',');
        const qsizetype blank = name.lastIndexOf(u' ');
        names << (comma >= 0 ? name.left(comma) : blank >= 0 ? name.mid(blank + 1) : name);
    }
    return core::str(names.join(QStringLiteral(" / ")));
}

QString Bibliography::tableViewDescriptionForAuthorTitle(const core::Ref<core::String> &author,
                                                         const core::Ref<core::String> &title)
{
    const core::Ref<core::String> authors = abbreviatedAuthorsWithString(author);
    const QString first = authors ? authors->string() : QString();
    const QString second = title ? title->string() : QString();
    return first + (!first.isEmpty() && !second.isEmpty() ? QStringLiteral(", ") : QString()) +
           second;
}

core::Ref<ui::Image> Bibliography::smallImage()
{
    // Looked up on the first call and then kept for the life of the program, whatever that first
    // look-up returned.
    static const core::Ref<ui::Image> image =
        tessalineImageNamed(QStringLiteral("BibliographySmall"));
    return image;
}

core::Ref<ui::Image> Bibliography::image()
{
    return smallImage();
}

qsizetype Bibliography::inputTypeRow()
{
    return rowOfValue(valueForKey(QStringLiteral("inputType")).get());
}

core::Ref<core::String> Bibliography::abbreviatedTitle()
{
    const auto title = core::cast<core::String>(valueForKey(QStringLiteral("title")));
    // A title that fits is returned as the stored object itself. One of 32 characters stays whole;
    // one of 33 becomes 32 characters and three dots, so the result can be longer than the title
    // was.
    if (!title || title->length() <= TitleLength)
        return title;
    return core::str(title->string().left(TitleLength) + QStringLiteral("..."));
}

QString Bibliography::authorLabel()
{
    const core::Ref<core::String> authors = abbreviatedAuthors();
    if (!authors)
        return QString(QLatin1String(""));
    // The blanks must go before the slash is replaced, or those around it would stay: "Knuth /
    // Lamport" becomes "Knuth/Lamport", then "Knuth and Lamport". Blanks inside a last name go as
    // well, so "von Neumann" gives "vonNeumann".
    QString label = authors->string();
    label.remove(u' ');
    label.replace(u'/', QStringLiteral(" and "));
    return label;
}

QString Bibliography::yearLabel()
{
    const QString year = fieldText(*this, QStringLiteral("year"));
    return year.isNull() ? QStringLiteral("XXXX") : year;
}

QString Bibliography::lastname()
{
    const QString authors = core::textOf(valueForKey(QStringLiteral("author")));
    // With a single author indexOf gives -1, and left(-1) returns the whole text, which is what is
    // wanted here.
    const QString first = authors.left(authors.indexOf(QStringLiteral(" and ")));
    const qsizetype comma = first.indexOf(u',');
    if (comma >= 0)
        return first.left(comma);
    // Skipping empty parts lets doubled or trailing blanks do no harm; an entry without author has
    // no words and gives an empty text.
    const QStringList words = first.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? QString(QLatin1String("")) : words.last();
}

core::Ref<core::String> Bibliography::abbreviatedAuthors()
{
    return abbreviatedAuthorsWithString(
        core::cast<core::String>(valueForKey(QStringLiteral("author"))));
}

QString Bibliography::tableViewDescription()
{
    return tableViewDescriptionForAuthorTitle(
        core::cast<core::String>(valueForKey(QStringLiteral("author"))),
        core::cast<core::String>(valueForKey(QStringLiteral("title"))));
}

core::Class *Bibliography::controllerClass() const
{
    // Found by name, so the model does not have to include the controller's header.
    return core::Class::named(QStringLiteral("BibliographyController"));
}

core::Ref<keelstone::FBObject> Bibliography::presentableRootObject()
{
    return core::Ref<keelstone::FBObject>(this);
}

core::Ref<keelstone::FBObject> Bibliography::printableRootObject()
{
    return {};
}

QString Bibliography::linkRepresentationWithLink(Link *link)
{
    const QString authors = authorLabel();
    const QString year = yearLabel();
    const QString note =
        link ? core::textOf(link->valueForKey(QStringLiteral("string"))) : QString();
    // Without a link the text is built as for form 0 and without a note.
    const bool authorsFirst = !link || link->form() == 0;
    // "MARK" is the note of a link still being made.
    if (note.isEmpty() || note == QLatin1String("MARK"))
        return authorsFirst ? core::format(QStringLiteral("%@ [%@]"), authors, year)
                            : core::format(QStringLiteral("[%@ %@]"), authors, year);
    // The first "&" splits the note, later ones stay in the part behind it. "see&p. 5" gives "[see
    // Knuth 1984, p. 5]" and "&p. 5" gives "[Knuth 1984, p. 5]"; an empty part takes its blank or
    // comma with it.
    const qsizetype amp = note.indexOf(u'&');
    if (amp < 0)
        return authorsFirst ? core::format(QStringLiteral("%@ [%@, %@]"), authors, year, note)
                            : core::format(QStringLiteral("[%@ %@, %@]"), authors, year, note);
    const QString before = note.left(amp);
    const QString after = note.mid(amp + 1);
    return core::format(QStringLiteral("[%@%@ %@%@]"),
                        before.isEmpty() ? QString() : core::format(QStringLiteral("%@ "), before),
                        authors, year,
                        after.isEmpty() ? QString() : core::format(QStringLiteral(", %@"), after));
}

core::Ref<core::AttributedString> Bibliography::attributedLinkRepresentationWithLink(Link *link)
{
    return core::AttributedString::with(linkRepresentationWithLink(link));
}

QString Bibliography::latexRepresentation()
{
    // The fields are stored attributes: one pass over the row's values finds what the text
    // needs, which is then written in the table's order.
    const RowKeys &keys = rowKeys();
    // Must be at least the number of row keys, because the indexes in InputType::written go into
    // this array unchecked below. A table that names more fields than fit needs a larger value.
    constexpr size_t MostKeys = 32;
    // Borrowed pointers into the entry's values: the entry must not be changed until the text is
    // finished. Keys the entry lacks stay null and are skipped when writing.
    std::array<const core::Object *, MostKeys> values{};
    for (const core::Dictionary::Entry &entry : *valueDic()) {
        for (size_t i = 0; i < keys.hashes.size() && i < MostKeys; ++i) {
            // The hash is only a quick filter, and the text comparison below decides, so a foreign
            // key with an equal hash is ignored. The search ends at the first equal hash, which
            // requires the row keys to have hashes that differ from one another.
            if (keys.hashes[i] != entry.hash)
                continue;
            const QString *key = textOfValue(entry.key);
            if (key && *key == keys.names[int(i)])
                values[i] = entry.value.get();
            break;
        }
    }
    // The type must be known before writing, as it selects both the denotation and the fields. A
    // value stored under a field that this type does not list is left out of the text.
    const InputType &type = inputTypeTable()[size_t(rowOfValue(values[InputTypeKey]))];
    QString out;
    out.reserve(512);
    out.append(u'@').append(type.denotation).append(u'{').append(core::textOf(values[PrimaryKey]));
    out.append(u",\n");
    for (const int key : type.written) {
        const QString *value = textOfValue(values[size_t(key)]);
        if (!value || value->isEmpty())
            continue;
        // Only the field named exactly "title" gets its capitals braced; "booktitle" is escaped
        // like the others.
        const QString &field = keys.names[key];
        out.append(u"  ").append(field).append(u" = {");
        out.append(field == QLatin1String("title")
                       ? keelstone::stringAfterEmbracingUppercaseCharacters(*value)
                       : keelstone::latexRepresentation(*value));
        out.append(u"},\n");
    }
    // The comma and line feed behind the last field (or behind the key) close the entry.
    out.chop(2);
    out.append(u"\n}\n");
    return out;
}

core::Ref<core::Exception> Bibliography::validateForSave()
{
    // Uses the same fallback as export, so an entry with an unknown type is checked as "misc",
    // which has no mandatory field and passes.
    const InputType &type = inputTypeTable()[size_t(inputTypeRow())];
    for (const QString &field : type.mandatory) {
        if (!fieldText(*this, field).isNull())
            continue;
        static const QString key = QStringLiteral("BibliographyValidateForSaveErrorMessage");
        // The first gap ends the check. The message names all mandatory fields of the type rather
        // than the missing one, with the short title and authors to identify the entry.
        const QString text = tessalineLocalizedString(key);
        return core::make<core::Exception>(core::InternalInconsistencyException,
                                           core::format(text, type.mandatoryFields, type.denotation,
                                                        abbreviatedTitle(), abbreviatedAuthors()));
    }
    return {};
}

} // namespace tessaline
