#include "ModelTestSupport.h"

#include <objectmodel/converter/OBModelConverter.h>

#include <persistence/model/FBModel.h>

#include <tests/support/DamagedInput.h>

using namespace modeltest;

namespace {

const char sample[] = R"((
    {
        name = Book;
        attributes = (
            {name = title; category = Attribute; type = String; allowsNull = 0; width = 80; info = "x"; },
            {name = keywords; category = Attributes; type = String; },
            {name = chapters; category = AttributesWithBack; type = Chapter; },
            {name = author; category = Reference; type = Person; },
            {name = reviewers; category = References; type = Person; },
            {name = citations; category = ReferencesWithBack; type = Chapter; },
            {name = files; category = AttachmentsWithBack; type = Chapter; },
            {name = notes; category = PossessionsWithBack; type = Chapter; },
            {name = authors; category = ManyToMany; type = Person; role = Authorship; },
            {name = related; category = ManyToMany; type = Book; },
            {name = status; category = History; type = String; },
            {name = lead; category = Reference; type = Authorship; }
        );
        subClasses = ({name = Novel; attributes = ({name = hero; category = History; type = Person; }); });
        roles = ({name = Bestseller; roleMode = 1; }, {name = Archived; roleMode = 0; });
    },
    {name = Chapter; attributes = ({name = title; category = Attribute; type = String; }); },
    {name = Person; },
    {name = Authorship; attributes = ({name = share; category = Attribute; type = Integer; }); }
))";

// What a damaged text may do: read or fail, write back, convert or raise.
void exercise(const QByteArray &text)
{
    auto read = OBModel::readPropertyList(text);
    if (!read.ok())
        return;
    (void)core::writePropertyList(read.value()->propertyList());
    try {
        (void)OBModelConverter::initWithOBModel(read.value())->fbmodelIncludingMeta(false);
    } catch (const core::Exception &) {
        // Name clashes in the converted model are the framework's to report.
    }
}

} // namespace

// Every truncation and thousands of seeded byte flips: each reads or fails with a text,
// and nothing crashes (run under AddressSanitizer too).
TEST(ObjectModelReader, DamagedInputNeverCrashes)
{
    initialize();
    LogCapture quiet;
    const QByteArray good(sample);
    auto whole = OBModel::readPropertyList(good);
    ASSERT_TRUE(whole.ok()) << whole.error().toStdString();
    ASSERT_EQ(whole.value()->numberOfClassesIncludingAllSubClasses(), 5);
    forEachDamagedCopy(good, exercise, {.seed = 2024});
}
