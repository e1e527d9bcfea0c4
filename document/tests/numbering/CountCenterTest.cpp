// The numbering of a document's theorems, formulas and figures. The count centre reads a
// theorem's "key" and "propertyId" by key-value access.
#include <document/model/Document.h>
#include <document/numbering/CountCenter.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/objects/FBObject.h>

#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace tessaline;
using core::Ref;
using keelstone::FBObject;

namespace {

// Makes a bare object of the entity with the given key. Without a key word the "key" value stays
// unset, which is how a theorem without a numbered kind is made.
Ref<FBObject> row(const char *entity, long long key, const char *keyWord = nullptr)
{
    auto object = documenttesting::detachedObject(QString::fromLatin1(entity), key);
    if (keyWord)
        object->takeValueForKey(core::str(QString::fromLatin1(keyWord)), QStringLiteral("key"));
    return object;
}

// Each call makes a new object, even for a key used before.
Ref<Document> document(long long key)
{
    return core::cast<Document>(row("Document", key));
}

} // namespace

TEST(CountCenter, DocumentsAreNumberedInTheOrderTheirCentresAreMade)
{
    auto first = document(7100001);
    auto second = document(7100002);
    const auto theoremOf = row("Theorem", 11, "Theorem");
    // Asking for the label makes the first document's centre before the second one's, and this
    // order is what the numbers depend on.
    const QString firstLabel = first->countCenter()->labelForTheorem(*theoremOf);
    const QString secondLabel =
        second->countCenter()->labelForTheorem(*row("Theorem", 12, "Theorem"));
    // The number is read instead of assumed, because centres made by other tests in the same
    // process take numbers too. The checks only rely on the second document having n + 1.
    const std::uint32_t n = first->countCenter()->documentNumber();
    EXPECT_EQ(firstLabel, QStringLiteral("%1.1").arg(n));
    EXPECT_EQ(secondLabel, QStringLiteral("%1.1").arg(n + 1));
    // The same document, made again (fetched in another context), keeps its number.
    auto again = document(7100001);
    // Confirms that this is a different object, so the equal number below can only come from the
    // primary key.
    EXPECT_NE(again.get(), first.get());
    EXPECT_EQ(again->countCenter()->documentNumber(), n);
    EXPECT_EQ(
        CountCenter::documentNumberForPrimaryKey(core::Number::withInt(7100002))->longLongValue(),
        n + 1);
}

TEST(CountCenter, LabelsCountPerKeyWordAndStay)
{
    auto center = document(7200001)->countCenter();
    const std::uint32_t n = center->documentNumber();
    auto first = row("Theorem", 21, "Theorem");
    auto second = row("Theorem", 22, "Theorem");
    // Key words are counted apart, so the first lemma is again "n.1" although two theorems have
    // been numbered already.
    auto lemma = row("Theorem", 23, "Lemma");
    auto bare = row("Theorem", 24);
    EXPECT_EQ(center->labelForTheorem(*first), QStringLiteral("%1.1").arg(n));
    EXPECT_EQ(center->labelForTheorem(*second), QStringLiteral("%1.2").arg(n));
    EXPECT_EQ(center->labelForTheorem(*lemma), QStringLiteral("%1.1").arg(n));
    // Without a key word the label is empty.
    EXPECT_EQ(center->labelForTheorem(*bare), QStringLiteral(""));
    // Asked again, in another order: the same labels.
    EXPECT_EQ(center->labelForTheorem(*second), QStringLiteral("%1.2").arg(n));
    EXPECT_EQ(center->labelForTheorem(*first), QStringLiteral("%1.1").arg(n));

    QStringList formulas;
    // Key 31 comes twice, each time as a new object, and gets "1" again: the label is remembered
    // by key, not by object. Formula labels also go without the document number.
    for (long long key : {31, 32, 33, 31})
        formulas << center->labelForFormula(*row("Formula", key));
    EXPECT_EQ(formulas, (QStringList{"1", "2", "3", "1"}));
    // Figures have a counter of their own and start at 1, whatever theorems and formulas came
    // before.
    EXPECT_EQ(center->labelForFigure(*row("Figure", 41)), QStringLiteral("%1.1").arg(n));
    EXPECT_EQ(center->labelForFigure(*row("Figure", 42)), QStringLiteral("%1.2").arg(n));
}
