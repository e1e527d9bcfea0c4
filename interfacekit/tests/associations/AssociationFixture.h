#pragma once

// Persons and teams for the association tests: the model folder of the tests' data, stored
// objects made in memory for the cases that need no server, display groups over them, and
// the tables of the model on the test program's own database for the live cases.
#include "../PaneloreTestEnvironment.h"

#include <interfacekit/associations/FBAssociation.h>

#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/observation/FBDataSource.h>
#include <persistence/observation/FBDisplayGroup.h>
#include <persistence/testing/ContextFixture.h>

#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/ImageView.h>
#include <platform/ui/testing/Harness.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Geometry.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QStringList>

namespace ui {
class Matrix;
class View;
class Window;
} // namespace ui

#include <initializer_list>
#include <memory>
#include <utility>

namespace associationtest {

using namespace keelstone;
using core::Id;
using core::Ref;

// A person that answers for its row's privileges: the row's owner, or everybody when the
// row grants everybody DELETE, may delete it (the view "Person_Extra" shows both).
class TestPerson : public FBObject
{
    CORE_OBJECT(TestPerson)
public:
    bool shouldDelete() override;
};

// The model folder of the tests' data; a new model each time, on the program's database.
Ref<FBModel> personsModel();

// Counts the refreshes of an association of the class.
template <class Association> class Counted : public Association
{
public:
    using Association::Association;
    void subjectChanged() override
    {
        ++refreshes;
        Association::subjectChanged();
    }
    int refreshes = 0;
};

// Objects of one entity held in memory: inserting and deleting only link and unlink them.
class MemorySource : public FBDataSource
{
public:
    explicit MemorySource(Ref<FBEntity> entity) : _entity(std::move(entity)) {}
    Ref<FBEntity> entity() const override { return _entity; }
    bool insertObject(const Ref<FBObject> &) override { return true; }
    bool deleteObject(const Ref<FBObject> &) override { return true; }

private:
    Ref<FBEntity> _entity;
};

// A stored object made in memory, without editing context, holding the values.
Ref<FBObject> makeObject(const Ref<FBEntity> &entity,
                         std::initializer_list<std::pair<QString, Id>> values);
// A group over a memory data source of the entity (its objects' entity when nil), showing
// the objects, nothing selected.
Ref<FBDisplayGroup> memoryGroup(const std::vector<Ref<FBObject>> &objects,
                                const Ref<FBEntity> &entity = {});

// Two teams and three persons made in memory: Ada (Red, 36, kind 1, flags 5), Bob (Blue,
// 41, kind 2, flags 0) and Cy (no team, no values but the name).
struct People
{
    People();
    Ref<FBObject> person(const QString &name,
                         std::initializer_list<std::pair<QString, Id>> values = {}) const;

    Ref<FBModel> model;
    Ref<FBEntity> teamEntity, personEntity;
    Ref<FBObject> red, blue, ada, bob, cy;
};

// An image view that hands the drops it took to its association (the view's target).
class DropImageView : public ui::ImageView
{
public:
    using ui::ImageView::ImageView;
    void concludeDragOperation(ui::DraggingInfo *sender) override;
};

// A combo box that reports a mouse-down with the Command and Control keys held to its
// delegate (mouseDownWithCommandAndControl) instead of opening its list.
class ClearingComboBox : public ui::ComboBox
{
public:
    using ui::ComboBox::ComboBox;
    void mouseDown(const Ref<ui::Event> &event) override;
};

// A picture file of the size in the folder, as PNG; its path.
QString writePNG(const QString &folder, const QString &name, int width, int height);

// Controls for the cases.
Ref<ui::Matrix> radioMatrix(const QStringList &titles);
Ref<ui::Matrix> switchMatrix(long rows);
// A titled window of the size showing the view at the frame, key and in front.
Ref<ui::Window> windowWith(const Ref<ui::View> &view, core::Size size = {400, 300});

// The texts of the values of the key of the objects.
QStringList textsOf(const Ref<core::Array> &objects, const QString &key);

// The model's tables (and its view) on the program's database, open to every user; the
// server's error, or an empty text.
std::string createTables(const Ref<FBModel> &model);

// The persons model on the test's own database: its tables, teams Red (1) and Blue (2),
// and the persons given as SQL value lists of (PK, NAME, AGE, KIND, FLAGS, TEAM_PK).
struct LivePersons
{
    explicit LivePersons(const QStringList &persons);
    // A context on the database whose new keys come after the rows made here.
    [[nodiscard]] std::unique_ptr<contexttest::Context> context() const;
    // A group of every person of the context, sorted by key, fetched.
    [[nodiscard]] static Ref<FBDisplayGroup> persons(const contexttest::Context &context);

    Ref<FBModel> model = personsModel();
    std::string failure; // empty when the database is ready
};

// Lets the current event end: every 0.0 s perform runs.
inline void endOfEvent()
{
    ui::testing::drainRunLoop();
}

inline Ref<core::Array> numbers(std::initializer_list<int> list)
{
    std::vector<Id> out;
    for (int n : list)
        out.push_back(core::num(n));
    return core::Array::with(std::move(out));
}

inline QList<int> intsOf(const Ref<core::Array> &array)
{
    QList<int> out;
    for (const Id &n : array->items())
        out << core::cast<core::Number>(n)->intValue();
    return out;
}

} // namespace associationtest
