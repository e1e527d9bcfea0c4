/*
 * Gives a test one saved document and a table of named rows, and turns stored texts into the
 * attributed strings that the walks read. SetUp fills the table; woken() then swaps the names in a
 * text for keys, puts the text into the body and reads it back with its attributes. Expected
 * results pass through the same withKeys(), so both sides agree on keys known only at run time.
 * The body is shared, and each call of woken() replaces its whole text.
 */
#pragma once

// Stored texts woken for the walks' tests: a document whose body takes the texts, with saved
// formulas, figures (PDF files, one without a file), a theorem, bibliography entries and
// citations; "%F1" and the like in a text stand for those rows' keys.
#include <document/carriers/FigureCarrier.h>
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/model/Formula.h>
#include <document/model/Reference.h>
#include <document/model/Theorem.h>
#include <document/numbering/CountCenter.h>
#include <document/testing/BibliographyFixtures.h>
#include <document/testing/DocumentFixture.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <map>

namespace exporttest {

using namespace documenttest;
using namespace tessaline;

// A one-page PDF of 20 x 10 points that pdflatex includes.
inline QByteArray smallPdf()
{
    return QByteArrayLiteral("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 10]>>endobj\n"
                             "trailer<</Root 1 0 R>>\n%%EOF\n");
}

inline Ref<ui::FileWrapper> fileNamed(const QString &name, const QByteArray &bytes)
{
    auto file = ui::FileWrapper::initRegularFileWithContents(core::Data::with(bytes));
    file->setPreferredFilename(name);
    return file;
}

class ExportTexts : public LiveDocuments
{
protected:
    void SetUp() override
    {
        LiveDocuments::SetUp();
        context = FBEditingContext::createEditingContextForModel(model);
        document = makeFixtureDocument(*context, 1);
        body = document->body();
        for (const char *name : {"F1", "F2", "F3"})
            keys[name] = property<Formula>(QStringLiteral("Formula"));
        for (const char *name : {"G1", "G2", "G3"}) {
            auto figure = property<Figure>(QStringLiteral("Figure"));
            // Both files have the same preferred name, so the figure0 and figure1 in the expected
            // texts cannot come from it.
            if (QByteArray(name) != "G3")
                figure->setFileWrapper(fileNamed(QStringLiteral("picture.pdf"), smallPdf()));
            keys[name] = figure;
        }
        keys["T1"] = property<Theorem>(QStringLiteral("Theorem"));
        const auto &entries = bibliographyFixtureEntries();
        // B1 is an entry and R1 the reference to it. A text cites through R1, while the expected
        // \cite holds the key of B1.
        for (int i = 0; i < 2; ++i) {
            auto entry = insertBibliographyEntry(*context, entries[size_t(i)]);
            keys[QStringLiteral("B%1").arg(i + 1)] = entry;
            keys[QStringLiteral("R%1").arg(i + 1)] = linkTo(entry);
        }
        context->saveChanges();
    }
    void TearDown() override
    {
        // The error messages are kept outside the fixture and would otherwise reach the next test.
        keelstone::FBErrorManager::clear();
        context->shutdown();
    }

    template <class T> Ref<T> property(const QString &entity)
    {
        auto object = insert<T>(*context, entity);
        // Inserting alone would leave the row without a body; this sets both ends of the
        // relationship.
        body->addObjectToBothSidesOfRelationshipWithKey(object, QStringLiteral("properties"));
        return object;
    }
    Ref<Reference> linkTo(const Ref<FBObject> &target)
    {
        auto link = insert<Reference>(*context, QStringLiteral("Reference"));
        target->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
        body->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("links"));
        return link;
    }

    // An unknown name throws here, whereas withKeys() leaves one in the text as it stands.
    QString key(const QString &name) const { return core::textOf(keys.at(name)->primaryKey()); }
    // The text with every "%" name replaced by its row's key, longest names first.
    QString withKeys(QString text) const
    {
        // The map is sorted, so going backwards meets F10 before F1. The other way round, %F10
        // would turn into the key of F1 followed by a 0.
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            text.replace(QLatin1Char('%') + it->first, key(it->first));
        return text;
    }
    Ref<core::MutableAttributedString> woken(const QString &stored)
    {
        body->setString(withKeys(stored));
        return body->attributedStringWithCountCenterPropertyObserver(document->countCenter().get(),
                                                                     nullptr);
    }

    ui::TestFontScope fonts;
    // Members are destroyed in reverse order, so the rows below are let go before the context, and
    // the fonts last.
    Ref<FBEditingContext> context;
    Ref<Document> document;
    Ref<Body> body;
    std::map<QString, Ref<FBObject>> keys;
};

} // namespace exporttest
