// The SELECT for a fetch over an entity of three inheritance levels with two joined to-one
// relationships and a three-term qualifier, beside formatting the same final text with one
// QString::arg chain (and, lower still, with one arg call taking all parts). The generator
// should cost at most 20 times that floor.
#include <persistence/context/FBFetchSpecification.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBAndQualifier.h>
#include <persistence/objects/FBKeyValueQualifier.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace keelstone;
using core::Ref;

namespace {

Ref<FBAttribute> attribute(const Ref<FBEntity> &e, const char *name, const char *column,
                           const char *type)
{
    auto a = core::make<FBAttribute>();
    a->setName(QString::fromLatin1(name));
    a->setColumnName(QString::fromLatin1(column));
    a->setExternalType(QString::fromLatin1(type));
    e->addAttribute(a);
    return a;
}

Ref<FBEntity> entity(const Ref<FBModel> &model, const char *name, const char *table)
{
    auto e = core::make<FBEntity>();
    e->setName(QString::fromLatin1(name));
    e->setExternalName(QString::fromLatin1(table));
    e->setPrimaryKeyAttributes(core::Array::with({attribute(e, "pk", "PK", "INTEGER")}));
    model->addEntity(e);
    return e;
}

void mandatory(const Ref<FBEntity> &from, const char *name, const Ref<FBEntity> &to,
               const char *source)
{
    auto r = core::make<FBRelationship>();
    r->setName(QString::fromLatin1(name));
    r->setIsMandatory(true);
    r->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(
        from->findAttributeNamed(QString::fromLatin1(source)),
        to->attributeNamed(QStringLiteral("pk"))));
    from->addRelationship(r);
}

// Section (pk, title, ownerKey) <- Chapter (pk, number, bookKey) <- Appendix (pk, letter);
// the owner and the book are joined into the row.
struct Model
{
    Ref<FBModel> model = core::make<FBModel>();
    Ref<FBEntity> appendix;
    Ref<FBQualifier> qualifier;
    Ref<FBFetchSpecification> fetch;

    Model()
    {
        auto section = entity(model, "Section", "SECTION");
        attribute(section, "title", "TITLE", "VARCHAR");
        attribute(section, "ownerKey", "OWNER_PK", "INTEGER");
        auto chapter = entity(model, "Chapter", "CHAPTER");
        attribute(chapter, "number", "NUMBER", "INTEGER");
        attribute(chapter, "bookKey", "BOOK_PK", "INTEGER");
        section->addSubEntity(chapter);
        appendix = entity(model, "Appendix", "APPENDIX");
        attribute(appendix, "letter", "LETTER", "CHAR");
        chapter->addSubEntity(appendix);
        auto person = entity(model, "Person", "PERSON");
        attribute(person, "name", "NAME", "VARCHAR");
        auto book = entity(model, "Book", "BOOK");
        attribute(book, "name", "NAME", "VARCHAR");
        mandatory(section, "owner", person, "ownerKey");
        mandatory(chapter, "book", book, "bookKey");
        qualifier = FBAndQualifier::qualifierWithQualifierArray(
            {FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValueCasesensitive(
                 QStringLiteral("title"), core::Selector("isLike:"),
                 core::str(QStringLiteral("intro*")), false),
             FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                 QStringLiteral("number"), core::Selector("isGreaterThan:"), core::num(3)),
             FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                 QStringLiteral("book.name"), core::Selector("isEqualTo:"),
                 core::str(QStringLiteral("Keel")))});
        fetch = FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            appendix->name(), qualifier, nullptr);
    }
};

const Model &model()
{
    static const Model m;
    return m;
}

QString generated()
{
    const Model &m = model();
    return FBSQLExpression::selectStatementForFetchSpecificationEntity(m.fetch, m.appendix)
        ->statement();
}

const QString Template = QStringLiteral(
    "SELECT "
    "t0.\"PK\",t2.\"TITLE\",t2.\"OWNER_PK\",t1.\"NUMBER\",t1.\"BOOK_PK\",t0.\"LETTER\",%1.\"PK\",%"
    "1.\"NAME\","
    "%2.\"PK\",%2.\"NAME\" FROM \"APPENDIX\" as t0,\"CHAPTER\" as t1,\"SECTION\" as t2,\"PERSON\" "
    "as %1,\"BOOK\" as %2 "
    "WHERE t2.OWNER_PK = %1.PK AND t1.BOOK_PK = %2.PK AND t0.PK = t1.PK AND t1.PK = t2.PK AND "
    "(UPPER(t2.\"TITLE\") like '%3' AND t1.\"NUMBER\" > %4 AND %2.\"NAME\" = '%5');");

// The same text from one arg chain of its parts.
QString formatted(const QString &title, int number, const QString &book)
{
    return Template.arg(QStringLiteral("t3"))
        .arg(QStringLiteral("t4"))
        .arg(title)
        .arg(number)
        .arg(book);
}

// The same with one call taking all parts at once: a still lower floor.
QString formattedInOneCall(const QString &title, int number, const QString &book)
{
    return Template.arg(QStringLiteral("t3"), QStringLiteral("t4"), title, QString::number(number),
                        book);
}

void BM_FormatWithArgChain(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(formatted(QStringLiteral("INTRO%"), 3, QStringLiteral("Keel")));
}

void BM_FormatWithOneArgCall(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            formattedInOneCall(QStringLiteral("INTRO%"), 3, QStringLiteral("Keel")));
}

void BM_GenerateSelect(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(generated());
}

BENCHMARK(BM_FormatWithArgChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatWithOneArgCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateSelect)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString expected = formatted(QStringLiteral("INTRO%"), 3, QStringLiteral("Keel"));
    if (generated() != expected ||
        formattedInOneCall(QStringLiteral("INTRO%"), 3, QStringLiteral("Keel")) != expected) {
        std::fprintf(stderr, "the generated text differs from the formatted one:\n%s\n%s\n",
                     qPrintable(generated()), qPrintable(expected));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
