// Documents and books on a real server: dates, signatures, placeholders, titles, and
// signatures that cannot be read.
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Document.h>
#include <document/settings/FBUserDefaults.h>
#include <document/signature/Author.h>
#include <document/signature/Signature.h>
#include <document/testing/DocumentFixture.h>

#include <persistence/foundation/FBStringCoder.h>

#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>

#include <tests/support/LogCapture.h>

#include <functional>

using namespace documenttest;
using namespace tessaline;

// Lets one test body serve both kinds of signed root. The tests hold a Document or a Book as an
// FBObject and reach its signature operations through the functions in the table from roots(),
// while authorsOf and secondsOf turn results into values that are easy to compare. Each test saves
// in one Context on the inherited model and reads back in another, so the comparison covers the
// stored row and not the object still in memory.
class Documents : public LiveDocuments
{
protected:
    // The signed root of each kind: its entity and its signature operations.
    struct Root
    {
        // Used both to insert and fetch the root and to pick the matching row, so it has to be the
        // exact entity name.
        QString entity;
        // Gives a null Ref when the root has no signature that can be read; callers test for that.
        std::function<Ref<Signature>(FBObject &)> signature;
        std::function<void(FBObject &, const Ref<Author> &)> registerModification;
        std::function<void(FBObject &, const Ref<Author> &)> createSignature;
    };
    // The casts are to references, so pairing a row with an object of the other class throws
    // std::bad_cast instead of passing a null pointer on.
    static std::vector<Root> roots()
    {
        return {
            {"Document", [](FBObject &o) { return dynamic_cast<Document &>(o).signatureObject(); },
             [](FBObject &o, const Ref<Author> &a) {
                 dynamic_cast<Document &>(o).registerModificationByUser(a);
             },
             [](FBObject &o, const Ref<Author> &a) {
                 dynamic_cast<Document &>(o).createSignatureWithAuthor(a);
             }},
            {"Book", [](FBObject &o) { return dynamic_cast<Book &>(o).signatureObject(); },
             [](FBObject &o, const Ref<Author> &a) {
                 dynamic_cast<Book &>(o).registerModificationByUser(a);
             },
             [](FBObject &o, const Ref<Author> &a) {
                 dynamic_cast<Book &>(o).createSignatureWithAuthor(a);
             }},
        };
    }

    // Flattens a signature to "name/organization, name/organization | modifications", so that one
    // comparison covers the authors, their order and the count. A single author without
    // modifications gives "Ada Fixture/Quillary Test Press | 0".
    static QString authorsOf(const Ref<Signature> &signature)
    {
        // A missing signature becomes ordinary text, so a failed read shows up as a mismatch and
        // not as a null dereference.
        if (!signature)
            return QStringLiteral("(none)");
        QStringList out;
        // Kept in a named Ref because, before C++23, a temporary Ref inside the range expression
        // would be gone before the loop ran.
        const auto authors = signature->authors();
        for (const Id &a : *authors)
            out << core::cast<Author>(a)->name() + u'/' + core::cast<Author>(a)->organization();
        return out.join(QStringLiteral(", ")) +
               QStringLiteral(" | %1").arg(signature->modifications()->count());
    }

    static double secondsOf(const Id &date)
    {
        const auto d = core::cast<core::Date>(date);
        // A value that is no date gives -1, which fails the comparison with the current time.
        return d ? d->timeIntervalSinceReferenceDate() : -1;
    }
};

TEST_F(Documents, InsertionDatesAndThePlaceholderSignature)
{
    const struct
    {
        QString entity, placeholder;
    } cases[] = {{"Document", "Fatal User/The trouble makers | 0"},
                 {"Book", "Dummy User/Brambleton Corporation | 0"}};
    for (const auto &c : cases) {
        Id key;
        double created = 0;
        {
            Context context(model);
            const double before =
                core::CalendarDate::calendarDate()->timeIntervalSinceReferenceDate();
            auto root = insertObject(*context, c.entity);
            created = secondsOf(root->valueForKey(QStringLiteral("created")));
            // One second of slack lets a date cut to whole seconds pass: with before at 100.7, a
            // created of 100.0 is accepted.
            EXPECT_GE(created, before - 1);
            EXPECT_EQ(secondsOf(root->valueForKey(QStringLiteral("modified"))), created);
            // Capturing starts just before the save, so the one message counted comes from the
            // save, which finds no signature and has to supply the placeholder.
            LogCapture log;
            ASSERT_NO_THROW(context->saveChanges());
            EXPECT_EQ(log.count(QStringLiteral("Had to create signature. This should not happen!")),
                      1)
                << c.entity.toStdString();
            key = root->primaryKey();
        }
        Context second(model);
        auto root = second->objectWithPrimaryKeyEntityName(key, c.entity);
        ASSERT_TRUE(root);
        // Runs through the table only to find the accessor for this entity; the other row is
        // skipped.
        for (const Root &r : roots()) {
            if (r.entity == c.entity) {
                EXPECT_EQ(authorsOf(r.signature(*root)), c.placeholder);
            }
        }
        // Only a lower bound here, unlike the exact equality before the save, since the stored
        // modified may be later than created.
        EXPECT_GE(secondsOf(root->valueForKey(QStringLiteral("modified"))), created - 1);
    }
}

TEST_F(Documents, ASecondContextDecodesTheSignature)
{
    for (const Root &r : roots()) {
        Id key;
        {
            Context context(model);
            auto root = insertObject(*context, r.entity);
            r.createSignature(*root, fixtureAuthor());
            // The root just inserted already counts as a change in the context, so this is
            // recorded: Bo becomes the second author and the count goes to 1. Creating the
            // signature does not count as a modification.
            r.registerModification(*root, Author::authorWithNameOrganization("Bo", "Elsewhere"));
            LogCapture log;
            ASSERT_NO_THROW(context->saveChanges());
            // With a signature set explicitly the save has no placeholder to make, so it must log
            // nothing at all.
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
            key = root->primaryKey();
        }
        Context second(model);
        auto root = second->objectWithPrimaryKeyEntityName(key, r.entity);
        ASSERT_TRUE(root);
        EXPECT_EQ(authorsOf(r.signature(*root)),
                  "Ada Fixture/Quillary Test Press, Bo/Elsewhere | 1")
            << r.entity.toStdString();
        // Without changes in the context nothing is recorded.
        r.registerModification(*root, fixtureAuthor());
        // Registering must not itself mark the context as changed, or merely calling it would
        // cause a write.
        EXPECT_FALSE(second->hasChanges());
        EXPECT_EQ(r.signature(*root)->modifications()->count(), 1);
        // With a change it is.
        root->takeValueForKey(core::str(QStringLiteral("x")), QStringLiteral("preamble"));
        r.registerModification(*root, fixtureAuthor());
        EXPECT_EQ(r.signature(*root)->modifications()->count(), 2) << r.entity.toStdString();
    }
}

TEST_F(Documents, AnEmptySectionTitleBecomesUntitledADocumentsStays)
{
    Id sectionKey, documentKey;
    {
        Context context(model);
        auto section = insertSection(*context, QStringLiteral(""));
        auto document = insert<Document>(*context, QStringLiteral("Document"));
        document->setTitle(QStringLiteral(""));
        ASSERT_NO_THROW(context->saveChanges());
        sectionKey = section->primaryKey();
        documentKey = document->primaryKey();
    }
    Context context(model);
    auto section = fetch<Section>(*context, QStringLiteral("Section"), sectionKey);
    // Fetched through the parent entity: Document descends from Section and shares its key
    // sectionId, and the object must still come back as a Document.
    auto document = fetch<Document>(*context, QStringLiteral("Section"), documentKey);
    ASSERT_TRUE(section && document);
    EXPECT_EQ(section->titleBody()->string(), "Untitled");
    EXPECT_EQ(section->string(), "Untitled");
    EXPECT_TRUE(document->title().isEmpty()) << document->title().toStdString();
}

// A stored signature that gives no signature is kept as it is: saves leave the column alone
// and record nothing, so that a changed password or a damaged row never loses the authors.
TEST_F(Documents, AnUnreadableSignatureIsLeftAsItIs)
{
    const QString password = QStringLiteral("testword");
    FBUserDefaults::standardUserDefaults()->setDictionary(
        core::Dictionary::with({{QStringLiteral("signaturePassword"), core::str(password)}}));
    // The destructor clears the defaults even when a failed ASSERT leaves the test early, so the
    // password does not reach later tests.
    struct Reset
    {
        ~Reset() { FBUserDefaults::standardUserDefaults()->setDictionary({}); }
    } reset;
    // Builds a stored signature by hand: the property list is serialized, then encoded with the
    // given password. Choosing the password decides whether the row can be decoded.
    const auto coded = [](const Id &plist, const QString &with) {
        return core::Data::with(
            *keelstone::FBStringCoder::encodeData(core::serializePropertyList(plist), with));
    };
    const Ref<core::Data> good =
        Signature::initWithAuthor(fixtureAuthor())->serializedRepresentation();
    QByteArray damaged = good->bytes();
    // Cuts the local copy to two thirds, 100 bytes to 66; QByteArray detaches on the change, so
    // the bytes held by good stay whole.
    damaged.truncate(damaged.size() * 2 / 3);
    // The rows fail at different stages: the first is encoded with a password other than the one
    // set, the second is cut short, and the third uses the right password but lists no authors,
    // which must also count as no signature.
    const struct
    {
        const char *name;
        Ref<core::Data> stored;
    } cases[] = {
        {"another password", coded(Signature::initWithAuthor(fixtureAuthor())->propertyList(),
                                   QStringLiteral("otherword"))},
        {"damaged bytes", core::Data::with(damaged)},
        {"no authors",
         coded(core::Dictionary::with({{QStringLiteral("authors"), core::Array::with({})},
                                       {QStringLiteral("modifications"), core::Array::with({})}}),
               password)},
    };
    for (const auto &c : cases)
        for (const Root &r : roots()) {
            const std::string what = r.entity.toStdString() + ", " + c.name;
            Id key;
            {
                Context context(model);
                auto root = insertObject(*context, r.entity);
                // The row starts with a valid signature; the next block overwrites the column
                // through its key, past the signature operations.
                r.createSignature(*root, fixtureAuthor());
                ASSERT_NO_THROW(context->saveChanges()) << what;
                key = root->primaryKey();
            }
            {
                // The stored data as someone else wrote it.
                Context context(model);
                auto root = context->objectWithPrimaryKeyEntityName(key, r.entity);
                root->takeValueForKey(c.stored, QStringLiteral("signature"));
                LogCapture log;
                ASSERT_NO_THROW(context->saveChanges()) << what;
            }
            // The second round starts from what the first one saved, so it shows that a save
            // leaves the row in the same state and not just that one save succeeds.
            for (int round = 0; round < 2; ++round) {
                Context context(model);
                auto root = context->objectWithPrimaryKeyEntityName(key, r.entity);
                ASSERT_TRUE(root) << what;
                EXPECT_FALSE(r.signature(*root)) << what;
                // Gives the save something to write, and gives the registration below the change
                // it needs; a readable signature would be extended here.
                root->takeValueForKey(core::str(QStringLiteral("changed %1").arg(round)),
                                      QStringLiteral("preamble"));
                r.registerModification(*root, fixtureAuthor());
                EXPECT_FALSE(r.signature(*root)) << what;
                // Starts after both reads of the signature, so the single message expected is the
                // one logged by the save.
                LogCapture log;
                ASSERT_NO_THROW(context->saveChanges()) << what;
                EXPECT_EQ(
                    log.count(QStringLiteral("Stored signature could not be read; left unchanged")),
                    1)
                    << what;
            }
            Context context(model);
            auto root = context->objectWithPrimaryKeyEntityName(key, r.entity);
            const auto raw = core::cast<core::Data>(root->valueForKey(QStringLiteral("signature")));
            ASSERT_TRUE(raw) << what;
            // Compares byte for byte, so decoding and encoding the value again would not be enough
            // to pass.
            EXPECT_EQ(raw->bytes(), c.stored->bytes()) << what;
            // The value from round 1 shows that the saves did write the row while leaving the
            // signature column alone.
            EXPECT_EQ(core::textOf(root->valueForKey(QStringLiteral("preamble"))), "changed 1")
                << what;
            // The user's explicit act replaces it.
            r.createSignature(*root, fixtureAuthor());
            ASSERT_NO_THROW(context->saveChanges()) << what;
            Context after(model);
            // One author and no modifications: nothing of the unreadable value is carried into the
            // new signature.
            EXPECT_EQ(authorsOf(r.signature(*after->objectWithPrimaryKeyEntityName(key, r.entity))),
                      "Ada Fixture/Quillary Test Press | 0")
                << what;
        }
}
