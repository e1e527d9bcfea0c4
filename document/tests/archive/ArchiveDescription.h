/*
 * Writes the contents of a database as lines of text that can be compared as they are. Describer
 * starts from the documents, books, folders and bibliography entries; body() replaces the keys in
 * a text through property() and link(), which call body() again for captions and footnotes, with a
 * depth that ends the recursion. Lists without an order of their own are sorted, while sections
 * and chapters keep theirs, so a changed order there shows as a difference. rowCounts()
 * complements this with plain totals per entity.
 */
#pragma once

// A database described by its content, so that two databases (or one before and after) can be
// compared whatever keys their rows have: every key in a stored text is replaced by what it
// names.
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/Document.h>
#include <document/model/Folder.h>
#include <document/model/FolderFile.h>
#include <document/model/Section.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/model/FBEntity.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace archivetest {

using core::Id;
using core::Ref;
using keelstone::FBEditingContext;
using keelstone::FBObject;

inline Ref<core::Array> allOf(FBEditingContext &context, const QString &entity)
{
    // No qualifier and no sort ordering: all rows come, in an order nobody may rely on, so callers
    // sort what they make of them. A nil result becomes an empty array, which lets callers loop or
    // count without a test.
    auto found = context.objectsWithFetchSpecification(
        keelstone::FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            entity, {}, {}));
    return found ? found : core::Array::with({});
}

// The rows per table of the stored classes.
inline QStringList rowCounts(FBEditingContext &context)
{
    QStringList counts;
    for (const char *entity :
         {"Section", "Body", "Property", "Link", "Bibliography", "Record", "Book", "Chapter",
          "Chapter_sections", "Folder", "FolderFile", "Category"})
        counts << QStringLiteral("%1 %2")
                      .arg(QLatin1String(entity))
                      .arg(allOf(context, QString::fromLatin1(entity))->count());
    return counts;
}

inline QString digest(const Id &data)
{
    // Twelve hex digits keep the line short and still show a changed content. A value that is not
    // Data, such as a missing one, gives "-", whereas empty Data gets a digest like any other.
    const auto d = core::cast<core::Data>(data);
    return d ? QString::fromLatin1(
                   QCryptographicHash::hash(d->bytes(), QCryptographicHash::Md5).toHex().left(12))
             : QStringLiteral("-");
}

inline QString sorted(const Id &objects, const QString &key)
{
    // Duplicates stay, so an object held twice makes a difference. Anything that is not an array
    // gives an empty string.
    QStringList items;
    if (const auto array = core::cast<core::Array>(objects))
        for (const Id &o : *array)
            items << core::textOf(o->valueForKey(key));
    items.sort();
    return items.join(QStringLiteral(", "));
}

// Describes objects by their contents, looking up the rows behind the keys in the context it was
// given. It holds that context by reference, so the context must outlive it.
class Describer
{
public:
    explicit Describer(FBEditingContext &context) : _context(context) {}

    // The documents (by title), books, folders and bibliography entries of the database.
    QStringList database()
    {
        QStringList out;
        QStringList documents;
        // The array is held in a variable because the loop runs over the dereferenced Ref; a
        // temporary one would be gone before the first step. The loops below do the same.
        const auto storedDocuments = allOf(_context, QStringLiteral("Document"));
        for (const Id &d : *storedDocuments)
            documents << document(*core::cast<tessaline::Document>(d)).join(u'\n');
        // Each document is one string with line breaks, so sorting moves it as a whole and its
        // lines stay together. Documents with the same title are ordered by the rest of their
        // text, so the result does not depend on the fetch.
        documents.sort();
        out << documents;
        QStringList books;
        const auto storedBooks = allOf(_context, QStringLiteral("Book"));
        for (const Id &b : *storedBooks)
            books << book(*core::cast<tessaline::Book>(b)).join(u'\n');
        books.sort();
        out << books;
        QStringList folders;
        const auto storedFolders = allOf(_context, QStringLiteral("Folder"));
        for (const Id &f : *storedFolders)
            folders << folder(*core::cast<FBObject>(f)).join(u'\n');
        folders.sort();
        out << folders;
        QStringList entries;
        const auto storedEntries = allOf(_context, QStringLiteral("Bibliography"));
        for (const Id &e : *storedEntries)
            entries << bibliography(*core::cast<FBObject>(e));
        entries.sort();
        out << entries;
        return out;
    }

    QStringList document(tessaline::Document &document)
    {
        QStringList out;
        out << QStringLiteral("document %1").arg(body(document.titleBody()));
        // A document without an abstract shows "<no body>", which keeps it apart from one whose
        // abstract is empty.
        out << QStringLiteral("  abstract %1")
                   .arg(body(core::cast<tessaline::Body>(document.valueForKey("abstract"))));
        out << QStringLiteral("  categories %1")
                   .arg(sorted(document.valueForKey("categories"), "denotation"));
        out << QStringLiteral("  text %1").arg(body(document.body()));
        // The document is itself the parent section of its top level; level 1 indents that by two
        // spaces.
        section(document, 1, out);
        return out;
    }

    QStringList book(tessaline::Book &book)
    {
        QStringList out{
            QStringLiteral("book %1 categories %2")
                .arg(book.title(), sorted(book.valueForKey("categories"), "denotation"))};
        auto chapters = core::cast<core::Array>(book.valueForKey("chapters"));
        std::vector<Ref<FBObject>> ordered;
        for (const Id &c : *chapters)
            ordered.push_back(core::cast<FBObject>(c));
        // The indexes are compared as numbers, so 10 comes after 9; as text it would come before.
        std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
            return a->valueForKey("sortIndex")->description().toLongLong() <
                   b->valueForKey("sortIndex")->description().toLongLong();
        });
        for (const auto &chapter : ordered) {
            QStringList sections;
            auto rows = core::cast<core::Array>(chapter->valueForKey("chapter_sections"));
            std::vector<Ref<FBObject>> byIndex;
            for (const Id &r : *rows)
                byIndex.push_back(core::cast<FBObject>(r));
            // The index belongs to the row that joins chapter and section, not to the section, so
            // the rows are sorted and the section is reached through each. A row without a section
            // is passed over.
            std::sort(byIndex.begin(), byIndex.end(), [](const auto &a, const auto &b) {
                return a->valueForKey("sortIndex")->description().toLongLong() <
                       b->valueForKey("sortIndex")->description().toLongLong();
            });
            for (const auto &row : byIndex)
                if (auto s = core::cast<tessaline::Section>(row->valueForKey("section")))
                    sections << s->string();
            // The sort indexes themselves are not written: chapters at 0, 1, 2 and at 10, 20, 30
            // read the same as long as their order agrees.
            out << QStringLiteral("  chapter %1 kind %2 sections %3")
                       .arg(core::textOf(
                                chapter->keyValueDicForKeys({"title"})->objectForKey("title")),
                            core::textOf(
                                chapter->keyValueDicForKeys({"kind"})->objectForKey("kind")),
                            sections.join(QStringLiteral(" | ")));
        }
        return out;
    }

    QStringList folder(FBObject &folder)
    {
        QStringList out{QStringLiteral("folder %1 categories %2")
                            .arg(core::textOf(folder.valueForKey("title")),
                                 sorted(folder.valueForKey("categories"), "denotation"))};
        QStringList files;
        // A file's data goes in as a digest, so binary contents can be compared in one line of
        // text.
        if (const auto all = core::cast<core::Array>(folder.valueForKey("files")))
            for (const Id &f : *all)
                files << QStringLiteral("  file %1 text %2 data %3")
                             .arg(core::textOf(f->valueForKey("name")),
                                  core::textOf(f->valueForKey("text")),
                                  digest(f->valueForKey("data")));
        files.sort();
        return out << files;
    }

    QString bibliography(FBObject &entry)
    {
        QStringList fields{QStringLiteral("inputType=") +
                           core::textOf(entry.valueForKey("inputType"))};
        // The fields follow the order of this list, not that of the stored row. One without a
        // value is left out, so an entry that lacks it reads shorter instead of showing an empty
        // field.
        const auto fieldNames = tessaline::Bibliography::fields();
        for (const Id &name : *fieldNames)
            if (const Id value = entry.keyValueDicForKeys({core::textOf(name)})
                                     ->objectForKey(core::textOf(name)))
                fields << core::textOf(name) + u'=' + core::textOf(value);
        return QStringLiteral("entry ") + fields.join(QStringLiteral("; "));
    }

    // The stored text with each property and link key replaced by a description of the row.
    QString body(const Ref<tessaline::Body> &body, int depth = 0)
    {
        if (!body)
            return QStringLiteral("<no body>");
        // The first group tells which table the key belongs to, the second is the key itself.
        static const QRegularExpression keys(QStringLiteral("(propertyId|linkId)=(\\d+)"));
        // The contents are matched as briefly as possible, so two links in one line give two
        // matches instead of one that runs to the last closing tag.
        static const QRegularExpression links(
            QStringLiteral("<link linkId=(\\d+)[^>]*>(.*?)</link>"));
        // A link without form has form 0. Footnotes are described from the body's links: an
        // element without contents does not survive a wake, its row does.
        QString stored = body->string();
        stored.replace(QStringLiteral(" form=0>"), QStringLiteral(">"));
        QStringList footnotes;
        // The matches come from the unchanged text while `stored` is being edited, so replacing
        // goes by text and not by position. The matched text must lose its " form=0" just as
        // `stored` did, or it would not be found. What remains of a footnote link is its contents;
        // the footnote itself goes to the list below.
        for (auto it = links.globalMatch(body->string()); it.hasNext();) {
            const auto m = it.next();
            const auto l = _context.objectWithPrimaryKeyEntityName(
                core::Number::withLongLong(m.captured(1).toLongLong()), QStringLiteral("Link"));
            if (l && l->entity()->name() == QLatin1String("Footnote"))
                stored.replace(
                    QString(m.captured(0)).replace(QStringLiteral(" form=0>"), QStringLiteral(">")),
                    m.captured(2));
        }
        // `this->` is needed because the parameter hides the method. From depth 3 on a footnote
        // adds an empty item: its number still counts, but a footnote that leads back to itself
        // cannot recurse without end.
        if (const auto held = core::cast<core::Array>(body->valueForKey("links")))
            for (const Id &l : *held)
                if (core::cast<FBObject>(l)->entity()->name() == QLatin1String("Footnote"))
                    footnotes << (depth < 3 ? this->body(core::cast<tessaline::Body>(
                                                             l->valueForKey("body")),
                                                         depth + 1)
                                            : QString());
        // The order in which the relationship gives the footnotes is not part of the description.
        footnotes.sort();
        if (!footnotes.isEmpty())
            stored +=
                QStringLiteral(" [footnotes: ") + footnotes.join(QStringLiteral(" | ")) + u']';
        QString out;
        qsizetype from = 0;
        // Copies the text between the keys and puts a description in place of each whole match,
        // name and digits. In "see linkId=7 end" the match runs from 4 to 12: "see " is copied,
        // the description follows, and `from` becomes 12, so the tail " end" is added after the
        // loop. Without a key the text comes back whole.
        for (auto it = keys.globalMatch(stored); it.hasNext();) {
            const auto m = it.next();
            out += stored.mid(from, m.capturedStart() - from);
            const Id key = core::Number::withLongLong(m.captured(2).toLongLong());
            out += m.captured(1) == QLatin1String("propertyId") ? property(key, depth)
                                                                : link(key, depth);
            from = m.capturedEnd();
        }
        return out + stored.mid(from);
    }

private:
    // link() passes withCaption as false, so a reference names its target without repeating the
    // caption, which may itself hold references.
    QString property(const Id &key, int depth, bool withCaption = true)
    {
        const auto p = _context.objectWithPrimaryKeyEntityName(key, QStringLiteral("Property"));
        // A key without a row stays visible in the result instead of stopping the description.
        if (!p)
            return QStringLiteral("[missing property]");
        QString out = QStringLiteral("[%1").arg(p->entity()->name());
        if (p->entity()->name() == QLatin1String("Theorem"))
            out += QStringLiteral(" key=") + core::textOf(p->valueForKey("key"));
        if (const Id data = p->keyValueDicForKeys({"data"})->objectForKey("data"))
            out += QStringLiteral(" data=") + digest(data);
        // The same limit as for footnotes: captions are followed from depths 0 to 2, each one
        // level deeper.
        if (withCaption && depth < 3)
            if (const auto caption = core::cast<tessaline::Body>(p->valueForKey("caption")))
                out += QStringLiteral(" caption=") + body(caption, depth + 1);
        return out + u']';
    }

    QString link(const Id &key, int depth)
    {
        const auto l = _context.objectWithPrimaryKeyEntityName(key, QStringLiteral("Link"));
        if (!l)
            return QStringLiteral("[missing link]");
        // Footnotes are told apart first, since they carry a text of their own; any other link is
        // described by its target. The relationships are tried in turn and the first one set
        // decides, with "[ref nothing]" when none is.
        if (l->entity()->name() == QLatin1String("Footnote"))
            return QStringLiteral("[footnote %1]")
                .arg(depth < 3
                         ? body(core::cast<tessaline::Body>(l->valueForKey("body")), depth + 1)
                         : QString());
        if (auto s = core::cast<tessaline::Section>(l->valueForKey("backTo_Section_references")))
            return QStringLiteral("[ref section %1]").arg(s->string());
        // The primary key serves only to find the row again and does not reach the text.
        if (auto p = core::cast<FBObject>(l->valueForKey("backTo_Property_references")))
            return QStringLiteral("[ref %1]").arg(property(p->primaryKey(), depth, false));
        if (auto b = core::cast<FBObject>(l->valueForKey("backTo_Bibliography_references")))
            return QStringLiteral("[ref %1]").arg(bibliography(*b));
        if (auto f = core::cast<FBObject>(l->valueForKey("backTo_FolderFile_references")))
            return QStringLiteral("[ref file %1]").arg(core::textOf(f->valueForKey("name")));
        return QStringLiteral("[ref nothing]");
    }

    void section(tessaline::Section &parent, int level, QStringList &out)
    {
        // The order comes from sortedSubsections() and is kept, because the order of sections is
        // part of the contents. The parent's own title and text are written by the caller.
        const auto subs = parent.sortedSubsections();
        if (!subs)
            return;
        for (const Id &s : *subs) {
            auto section = core::cast<tessaline::Section>(s);
            const QString indent(2 * level, u' ');
            out << indent + QStringLiteral("section %1").arg(body(section->titleBody()));
            out << indent + QStringLiteral("  text %1").arg(body(section->body()));
            // The local variable hides the method, hence `this->`. Each level indents by two more
            // spaces, so a section moved to another level changes the description even when its
            // text is the same.
            this->section(*section, level + 1, out);
        }
    }

    FBEditingContext &_context;
};

} // namespace archivetest
