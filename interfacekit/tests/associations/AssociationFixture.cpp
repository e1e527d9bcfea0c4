/*
 * Builds the people, teams, groups, controls and database tables that the association tests work
 * on. In-memory cases start from People, which loads the model and makes objects without a server,
 * and pass those objects to memoryGroup. Live cases construct LivePersons, which creates tables
 * and rows and records an error text; once that text is empty, context() opens an editing context
 * and persons() fetches a display group through it. The remaining helpers make controls, windows
 * and picture files, or turn values into texts to compare.
 */
#include "AssociationFixture.h"

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/sql/FBSQLExpression.h>

#include <interfacekit/associations/FBImageAssociation.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>

#include <platform/dbclient/testing/LiveDatabase.h>

#include <platform/core/runtime/Class.h>

#include <QColor>
#include <QImage>

namespace associationtest {

namespace {
// Stops the launcher of the last live test before the program ends.
const auto *liveEnvironment = ::testing::AddGlobalTestEnvironment(new livetest::LiveEnvironment);
} // namespace

CORE_DEFINE_CLASS(TestPerson, FBObject, "PaneloreTestPerson") {}

// The delete is granted when the owner's name equals the connected user's, ignoring case, or when
// the other privileges contain DELETE in capitals. A person without its "extra" object or without
// an editing context has nothing to check against and may be deleted.
bool TestPerson::shouldDelete()
{
    const auto extra = core::cast<FBObject>(valueForKey(QStringLiteral("extra")));
    const Ref<FBEditingContext> &context = editingContext();
    if (!extra || !context)
        return true;
    if (core::textOf(extra->valueForKey(QStringLiteral("owner")))
            .compare(context->databaseChannel()->username(), Qt::CaseInsensitive) == 0)
        return true;
    return core::textOf(extra->valueForKey(QStringLiteral("otherPrivileges")))
        .contains(QStringLiteral("DELETE"));
}

Ref<FBModel> personsModel()
{
    auto model =
        FBModel::initWithPath(QStringLiteral(QUILLARY_SOURCE_DIR "/interfacekit/tests/data/"
                                                                 "Persons.eomodeld"));
    if (model)
        model->setHostDatabasePortUsernamePasswordDatabasePassword(
            QStringLiteral("localhost"), livetest::DatabaseName, QString(),
            QStringLiteral("_SYSTEM"), QString(), QString());
    return model;
}

Ref<FBObject> makeObject(const Ref<FBEntity> &entity,
                         std::initializer_list<std::pair<QString, Id>> values)
{
    auto object = FBObject::createObjectForEntity(entity);
    object->setValid();
    for (const auto &[key, value] : values)
        object->takeValueForKey(value, key);
    return object;
}

Ref<FBDisplayGroup> memoryGroup(const std::vector<Ref<FBObject>> &objects,
                                const Ref<FBEntity> &entity)
{
    auto group = core::make<FBDisplayGroup>();
    group->setAutoSelect(false);
    // An entity passed in wins; without one the first object's entity is used. With neither entity
    // nor objects the source gets a null entity, and front() is not called on the empty vector.
    const Ref<FBEntity> shown = entity || objects.empty() ? entity : objects.front()->entity();
    group->setDataSource(core::make<MemorySource>(shown));
    std::vector<Id> items(objects.begin(), objects.end());
    group->setObjectArray(core::Array::with(std::move(items)));
    return group;
}

// person() reads personEntity, and Ada and Bob refer to the teams, so entities come first, then
// teams, then persons. The model must have loaded, since it is used without a check. Flags 5 is
// binary 101, bits 0 and 2, while Bob's 0 has none.
People::People() : model(personsModel())
{
    teamEntity = model->entityNamed(QStringLiteral("Team"));
    personEntity = model->entityNamed(QStringLiteral("Person"));
    red = makeObject(teamEntity, {{QStringLiteral("name"), core::str(QStringLiteral("Red"))}});
    blue = makeObject(teamEntity, {{QStringLiteral("name"), core::str(QStringLiteral("Blue"))}});
    ada = person(QStringLiteral("Ada"), {{QStringLiteral("team"), red},
                                         {QStringLiteral("age"), core::num(36)},
                                         {QStringLiteral("kind"), core::num(1)},
                                         {QStringLiteral("flags"), core::num(5)}});
    bob = person(QStringLiteral("Bob"), {{QStringLiteral("team"), blue},
                                         {QStringLiteral("age"), core::num(41)},
                                         {QStringLiteral("kind"), core::num(2)},
                                         {QStringLiteral("flags"), core::num(0)}});
    cy = person(QStringLiteral("Cy"));
}

Ref<FBObject> People::person(const QString &name,
                             std::initializer_list<std::pair<QString, Id>> values) const
{
    Ref<FBObject> made = makeObject(personEntity, {{QStringLiteral("name"), core::str(name)}});
    for (const auto &[key, value] : values)
        made->takeValueForKey(value, key);
    return made;
}

void DropImageView::concludeDragOperation(ui::DraggingInfo *sender)
{
    // The cast gives null when there is no target or it is another kind of object; the drop then
    // ends here without effect, as the base class is not called.
    if (auto *association = dynamic_cast<panelore::FBImageAssociation *>(target()))
        association->concludeDragOperation(sender);
}

void ClearingComboBox::mouseDown(const Ref<ui::Event> &event)
{
    constexpr unsigned both = ui::CommandKeyMask | ui::ControlKeyMask;
    const core::Selector clear("mouseDownWithCommandAndControl");
    // Both keys must be down: Command alone leaves one bit after the mask, which is not equal to
    // both, while an extra Shift is masked out. If the delegate or its method is missing, the
    // click takes the ordinary path below.
    if ((event->modifierFlags() & both) == both && delegate() &&
        delegate()->respondsToSelector(clear)) {
        delegate()->perform(clear);
        return;
    }
    ui::ComboBox::mouseDown(event);
}

QString writePNG(const QString &folder, const QString &name, int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 40));
    const QString path = folder + u'/' + name;
    // Saving fails, and an empty path comes back, when the folder does not exist or when a width
    // or height of 0 gives a null image.
    return picture.save(path, "PNG") ? path : QString();
}

Ref<ui::Matrix> radioMatrix(const QStringList &titles)
{
    auto prototype = core::make<ui::ButtonCell>();
    prototype->setButtonType(ui::ButtonType::Radio);
    auto matrix = core::make<ui::Matrix>(core::Rect(10, 10, 140, 80), ui::MatrixMode::Radio,
                                         prototype, long(titles.size()));
    for (qsizetype row = 0; row < titles.size(); ++row)
        matrix->cellAtRowColumn(long(row), 0)->setTitle(titles[row]);
    return matrix;
}

Ref<ui::Matrix> switchMatrix(long rows)
{
    auto prototype = core::make<ui::ButtonCell>();
    prototype->setButtonType(ui::ButtonType::Switch);
    auto matrix = core::make<ui::Matrix>(core::Rect(10, 10, 140, 80), ui::MatrixMode::Highlight,
                                         prototype, rows);
    for (long row = 0; row < rows; ++row)
        matrix->cellAtRowColumn(row, 0)->setTitle(QStringLiteral("Bit %1").arg(row));
    return matrix;
}

Ref<ui::Window> windowWith(const Ref<ui::View> &view, core::Size size)
{
    auto window = ui::Window::initWithContentRectStyleMask(
        core::Rect(100, 100, size.width, size.height), ui::TitledWindowMask);
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront(nullptr);
    return window;
}

QStringList textsOf(const Ref<core::Array> &objects, const QString &key)
{
    QStringList out;
    for (const Id &o : objects->items())
        out << core::textOf(o->valueForKey(key));
    return out;
}

// Collects the SQL of the whole model and runs it in one call. A table is created before its
// primary key and grant, which need it to exist. A view needs the tables it reads from, so these
// must come before it in the model's entities.
std::string createTables(const Ref<FBModel> &model)
{
    QStringList statements;
    for (const auto &e : model->entities()) {
        const auto made = e->isViewEntity() ? FBSQLExpression::createViewStatementsForEntity(e)
                                            : FBSQLExpression::createTableStatementsForEntity(e);
        for (const auto &s : made)
            statements << s->statement();
        if (e->isViewEntity())
            continue;
        for (const auto &s : FBSQLExpression::primaryKeyConstraintStatementsForEntity(e))
            statements << s->statement();
        statements
            << QStringLiteral("GRANT ALL PRIVILEGES ON \"%1\" TO PUBLIC").arg(e->externalName());
    }
    return contexttest::runAsSystem(statements);
}

// Stops at the first step that fails and leaves the reason in failure, so a test must check that
// before it asks for a context.
LivePersons::LivePersons(const QStringList &persons)
{
    if (!livetest::live().created) {
        failure = "no database";
        return;
    }
    failure = createTables(model);
    if (!failure.empty())
        return;
    QStringList statements{
        QStringLiteral("INSERT INTO \"TEAM\" (\"PK\",\"NAME\") VALUES (1,'Red'),(2,'Blue');")};
    // With no persons the statement is left out, because VALUES needs at least one list. Otherwise
    // the lists are joined unchanged: "(1,'Ada',36,1,5,1)" and "(2,'Bob',41,2,0,2)" become one
    // clause with a comma between them.
    if (!persons.isEmpty())
        statements << QStringLiteral("INSERT INTO \"PERSON\" (\"PK\",\"NAME\",\"AGE\",\"KIND\","
                                     "\"FLAGS\",\"TEAM_PK\") VALUES %1;")
                          .arg(persons.join(u','));
    failure = contexttest::runAsSystem(statements);
}

std::unique_ptr<contexttest::Context> LivePersons::context() const
{
    auto made = std::make_unique<contexttest::Context>(model);
    // The rows were inserted with keys written out in SQL, so the counters are moved on and
    // committed here; otherwise a new team could be given key 1 or 2 again. A context that did not
    // open is returned as it is, for the caller to test.
    if (*made) {
        (*made)->fixPrimaryKeyCounterForEntity(model->entityNamed(QStringLiteral("Team")));
        (*made)->fixPrimaryKeyCounterForEntity(model->entityNamed(QStringLiteral("Person")));
        (*made)->commit();
    }
    return made;
}

Ref<FBDisplayGroup> LivePersons::persons(const contexttest::Context &context)
{
    auto group = FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(
        QStringLiteral("Person"), context.ref());
    // Set before the fetch so that it applies to the result: the lowest pk is at index 0, whatever
    // order the server returns the rows in.
    group->setSortOrderings(
        core::Array::with({FBSortOrdering::sortOrderingWithKey(QStringLiteral("pk"), true)}));
    group->setAutoSelect(false);
    group->fetch();
    return group;
}

} // namespace associationtest
