// modelry-tool history-demo: dated values and role periods of one stored object, on a
// database of a launcher of its own, step by step through the converted model's actions.
#include "DemoLauncher.h"
#include "ModelryTool.h"

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBModel.h>
#include <objectmodel/temporal/FBObjectExtension.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>

#include <cstdlib>
#include <functional>

namespace modelrytool {

using core::Id;
using core::Ref;
using keelstone::FBEditingContext;
using keelstone::FBModel;
using keelstone::FBObject;

// The property list that both the demonstration and the temporal tests convert. Its names reach
// further than this text: the steps below use "setStatus:validFrom:", "becomeMemberValidFrom:",
// "statusHistory" and "memberArray" as plain strings, so an attribute or role renamed here must be
// renamed there too.
QByteArray historyDemoModel()
{
    return QByteArrayLiteral(
        "/* People with a dated status and a dated address, a sub-class, a role held for\n"
        "   periods (mode 1) and a role taken and dropped (mode 0). */\n"
        "(\n"
        "    {\n"
        "        name = Person;\n"
        "        attributes = (\n"
        "            {name = name; category = Attribute; type = String; },\n"
        "            {name = status; category = History; type = String; },\n"
        "            {name = address; category = History; type = Address; }\n"
        "        );\n"
        "        subClasses = ({name = Employee; attributes = ({name = badge; category = "
        "Attribute; type = String; }); });\n"
        "        roles = (\n"
        "            {name = Member; roleMode = 1; },\n"
        "            {name = Reviewer; roleMode = 0; attributes = ({name = field; category = "
        "Attribute; type = String; }); }\n"
        "        );\n"
        "    },\n"
        "    {name = Address; attributes = ({name = street; category = Attribute; type = String; "
        "}); }\n"
        ")\n");
}

// Brings the database's tables and then its constraints in line with the model, in one
// transaction. A null string means success, which the caller tests with isNull; other results are
// texts to show. A refused statement returns at once, so the commit at the end is not reached.
QString updateSchema(keelstone::FBDatabaseChannel &channel, const Ref<FBModel> &model)
{
    using keelstone::FBSQLExpression;
    const QString schema = QStringLiteral("_SYSTEM");
    // An error left by earlier work would otherwise turn up in the text of a refusal below.
    keelstone::FBErrorManager::clear();
    const auto tables =
        FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
            schema, model, Ref<keelstone::FBDatabaseChannel>(&channel), false);
    if (!tables)
        return QStringLiteral("Cannot read the schema %1").arg(schema);
    // The keys refer to the tables, so they come once the tables are there.
    for (int pass = 0; pass < 2; ++pass) {
        // The constraint statements are worked out in the second pass, after the table statements
        // have run, so they are drawn up against a schema that already has the tables.
        const auto statements =
            pass == 0 ? tables
                      : FBSQLExpression::statementsToUpdateConstraintsForModelDatabaseChannel(
                            schema, model, Ref<keelstone::FBDatabaseChannel>(&channel));
        if (!statements)
            return QStringLiteral("Cannot read the constraints of %1").arg(schema);
        for (const auto &s : *statements)
            if (!channel.executeSQL(s->statement()))
                return QStringLiteral("Refused: %1: %2")
                    .arg(s->statement(), keelstone::FBErrorManager::errorMessage());
    }
    return channel.commit() ? QString() : QStringLiteral("Commit refused");
}

namespace {

const QString Database = QStringLiteral("HistoryDemo");

// Nil, or anything that is not a date, becomes "-". That is how the open end of the last row
// shows: its "expiration" holds nothing.
QString dateText(const Id &date)
{
    const auto d = core::cast<core::Date>(date);
    return d ? core::CalendarDate::dateWithDate(d)->descriptionWithCalendarFormat(
                   QStringLiteral("%Y-%m-%d %H:%M:%S"))
             : QStringLiteral("-");
}

// Midnight of the day, so day(2024, 3, 1) prints as "2024-03-01 00:00:00" and equal days give
// equal dates, which the step with the repeated date relies on.
Ref<core::CalendarDate> day(int year, int month, int dayOfMonth)
{
    return core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(year, month, dayOfMonth,
                                                                            0, 0, 0);
}

// An address is shown by its street.
QString valueText(const Id &value)
{
    if (const auto object = core::cast<FBObject>(value))
        return core::textOf(object->valueForKey(QStringLiteral("street")));
    return value ? core::textOf(value) : QStringLiteral("-");
}

// Sets QUILLARY_STATEMENT_LOG while it lives: the channels write every statement to the
// system log.
class StatementLog
{
public:
    // The old value is read in the initializer, before the body overwrites it. A null one stands
    // for a variable that was not set, and the destructor then removes it instead of setting it to
    // empty.
    StatementLog() : _old(qgetenv("QUILLARY_STATEMENT_LOG"))
    {
        ::setenv("QUILLARY_STATEMENT_LOG", "1", 1);
    }
    ~StatementLog()
    {
        if (_old.isNull())
            ::unsetenv("QUILLARY_STATEMENT_LOG");
        else
            ::setenv("QUILLARY_STATEMENT_LOG", _old.constData(), 1);
    }
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

private:
    QByteArray _old;
};

// Carries one stored person, Ada, through the changes in a single editing context, then reads her
// back in another. run() sets the context and the person first; step(), perform() and show()
// depend on both.
class Demo
{
public:
    Demo(QTextStream &out, const Ref<FBModel> &model) : _out(out), _model(model) {}
    ~Demo()
    {
        // Reached with a context only when an exception leaves run() early; on the normal path
        // run() has shut it down and cleared it.
        if (_context)
            _context->shutdown();
    }
    Demo(const Demo &) = delete;
    Demo &operator=(const Demo &) = delete;

    // Runs the change, saves, and shows the rows; a refusal is shown in their place.
    void step(const QString &title, const std::function<void()> &change)
    {
        _out << "\n" << title << "\n";
        // A change that raises skips the save. The refusal is printed and the rows are still
        // shown, so the reader sees that they stayed as they were. An SQLException is passed on
        // instead, and ends the demonstration with status 2.
        try {
            change();
            _context->saveChanges();
        } catch (const core::Exception &e) {
            if (e.name() == QLatin1String("SQLException"))
                throw;
            _out << "  refused: " << e.name() << ": " << e.reason() << "\n";
        }
        show(*_person);
        _out.flush(); // beside the statement log, step by step
    }

    // Finds the action by name on the person's entity and runs it with the arguments in the order
    // of the selector's parts: for "setStatus:validFrom:" the value first, then the date. The name
    // must be one the converted model has.
    void perform(const QString &action, const std::vector<Id> &arguments)
    {
        _person->entity()->actionNamed(action)->performActionOnObject(_person,
                                                                      core::Array::with(arguments));
    }

    Id value(FBObject &person, const QString &name, const std::vector<Id> &arguments = {})
    {
        return person.entity()->valueNamed(name)->determineValueOnObject(
            Id(&person), core::Array::with(arguments));
    }

    // The address is not inserted into the context here; the dated write that receives it makes it
    // part of what is saved. Each dated row needs a new address of its own.
    Ref<FBObject> newAddress(const QString &street)
    {
        auto address = FBObject::createObjectForEntity(_model->entityNamed("Address"));
        address->takeValueForKey(core::str(street), QStringLiteral("street"));
        return address;
    }

    void run()
    {
        _context = FBEditingContext::createEditingContextForModel(_model);
        if (!_context)
            core::Exception::raise(QStringLiteral("FBConnectFailed"),
                                   QStringLiteral("No editing context on %1").arg(Database));
        _person = FBObject::createObjectForEntity(_model->entityNamed("Person"));
        _context->insertObject(_person);
        _person->takeValueForKey(core::str("Ada"), QStringLiteral("name"));
        // The inner lambda captures copies, since it runs inside step() after the parameters of
        // this one are gone. With "draft", 2024, 1, 1 it yields a change that performs the action
        // on {"draft", 2024-01-01}.
        const auto set = [this](const char *action, const Id &value, int y, int m, int d) {
            return [=, this] { perform(QString::fromLatin1(action), {value, day(y, m, d)}); };
        };
        // The empty change still saves, which stores the inserted person and her name. No dated
        // rows exist yet, so each of the three lists prints "none".
        step("Ada is saved.", [] {});
        step("setStatus:validFrom: draft, 2024-01-01",
             set("setStatus:validFrom:", core::str("draft"), 2024, 1, 1));
        step("setStatus:validFrom: review, 2024-03-01",
             set("setStatus:validFrom:", core::str("review"), 2024, 3, 1));
        // The third write leaves a chain without gaps: draft from 2024-01-01 to 2024-03-01, review
        // from there to 2024-06-01, and final from then on with no end.
        step("setStatus:validFrom: final, 2024-06-01",
             set("setStatus:validFrom:", core::str("final"), 2024, 6, 1));
        // This row goes to the front and ends at 2024-01-01, where draft begins; the other rows
        // keep their dates.
        step("setStatus:validFrom: planned, 2023-06-01 (before every row)",
             set("setStatus:validFrom:", core::str("planned"), 2023, 6, 1));
        // The review row already starts on this date, so the write changes nothing. It is not a
        // refusal either: no exception is raised, and the same four rows are shown again.
        step("setStatus:validFrom: late, 2024-03-01 (a row of that date is there)",
             set("setStatus:validFrom:", core::str("late"), 2024, 3, 1));
        step("setAddress:validFrom: 1 Old Road, 2024-01-01",
             set("setAddress:validFrom:", newAddress("1 Old Road"), 2024, 1, 1));
        step("setAddress:validFrom: 2 New Street, 2024-06-01",
             set("setAddress:validFrom:", newAddress("2 New Street"), 2024, 6, 1));
        step("becomeMemberValidFrom: 2024-01-01",
             [this] { perform("becomeMemberValidFrom:", {day(2024, 1, 1)}); });
        // Refused, because the period begun on 2024-01-01 has no end yet and a role can have one
        // open period at a time.
        step("becomeMemberValidFrom: 2024-02-01 (a period is open)",
             [this] { perform("becomeMemberValidFrom:", {day(2024, 2, 1)}); });
        // Refused too: the end would come before the period's start of 2024-01-01. The period
        // stays open for the next step to close.
        step("discardMemberExpireAt: 2023-12-01 (before the period)",
             [this] { perform("discardMemberExpireAt:", {day(2023, 12, 1)}); });
        step("discardMemberExpireAt: 2024-05-01",
             [this] { perform("discardMemberExpireAt:", {day(2024, 5, 1)}); });
        // Accepted now that the first period ended on 2024-05-01. The role is left with one closed
        // and one open period, and readBack() counts on the open one.
        step("becomeMemberValidFrom: 2024-07-01",
             [this] { perform("becomeMemberValidFrom:", {day(2024, 7, 1)}); });
        // The first context is closed before the second opens, so what is read next comes from the
        // database and not from objects still held here. Clearing the pointer keeps the destructor
        // from shutting it down again.
        _context->shutdown();
        _context = nullptr;
        readBack();
    }

private:
    void readBack()
    {
        auto context = FBEditingContext::createEditingContextForModel(_model);
        // No qualifier and no ordering: the fetch brings all persons. The database was created for
        // this run, so exactly one is expected, and any other count is raised as an inconsistency.
        auto found = context->objectsWithFetchSpecification(
            keelstone::FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
                QStringLiteral("Person"), {}, {}));
        auto person =
            found && found->count() == 1 ? core::cast<FBObject>(found->firstObject()) : nullptr;
        if (!person) {
            context->shutdown();
            core::Exception::raise(core::InternalInconsistencyException,
                                   QStringLiteral("Ada is not stored"));
        }
        _out << "\nRead in a second context:\n";
        show(*person);
        // A row holds from its "validation" up to but not including its "expiration". 2023-01-01
        // lies before the planned row and gives "-"; 2024-03-01 is the end of draft and the start
        // of review, so it gives review; 2024-06-01 likewise gives final.
        for (const auto &at : {day(2023, 1, 1), day(2024, 3, 1), day(2024, 6, 1)})
            _out << "  status at " << dateText(at) << ": "
                 << valueText(modelry::valueForKeyAtTime(*person, QStringLiteral("status"), at))
                 << "\n";
        // A plain read of the dated key answers the value in force at present, here final, whose
        // row has no end.
        _out << "  status now: " << valueText(person->valueForKey(QStringLiteral("status")))
             << "\n";
        // "member" answers the object of the open period, so this prints 2024-07-01 and not the
        // start of the closed one.
        _out << "  member: from "
             << dateText(core::cast<FBObject>(value(*person, QStringLiteral("member")))
                             ->valueForKey(QStringLiteral("validation")))
             << "\n";
        _out << "  isMember: " << core::textOf(value(*person, QStringLiteral("isMember")))
             << ", isNotMember: " << core::textOf(value(*person, QStringLiteral("isNotMember")))
             << "\n";
        context->shutdown();
    }

    // Prints one dated relationship, earliest "validation" first. The sorting matters: the planned
    // row is written fourth but has the earliest date, so it must come out on top. Role periods
    // are shown without a value, having just their two dates.
    void showRows(FBObject &person, const QString &key, bool withValue)
    {
        _out << "  " << key
             << (withValue ? " (validation, expiration, value):\n"
                           : " (validation, expiration):\n");
        const auto rows = keelstone::sortedArrayUsingSortOrderings(
            core::cast<core::Array>(person.valueForKey(key)),
            core::Array::with({keelstone::FBSortOrdering::sortOrderingWithKey(
                QStringLiteral("validation"), true)}));
        if (!rows || rows->isEmpty())
            _out << "    none\n";
        // The sorted array may be nil, in which case the loop runs over an empty list after "none"
        // has been printed.
        for (const Id &row : rows ? rows->items() : std::vector<Id>{}) {
            _out << "    " << dateText(row->valueForKey(QStringLiteral("validation"))) << "  "
                 << dateText(row->valueForKey(QStringLiteral("expiration")));
            if (withValue)
                _out << "  " << valueText(row->valueForKey(QStringLiteral("value")));
            _out << "\n";
        }
    }

    // Runs after each step and again for the second context, so the two states can be compared
    // line by line. A test compares the whole output with a stored text; a change of wording,
    // spacing or order here has to be made there as well.
    void show(FBObject &person)
    {
        showRows(person, QStringLiteral("statusHistory"), true);
        showRows(person, QStringLiteral("addressHistory"), true);
        showRows(person, QStringLiteral("memberArray"), false);
    }

    QTextStream &_out;
    Ref<FBModel> _model;
    Ref<FBEditingContext> _context;
    Ref<FBObject> _person;
};

} // namespace

// Returns 0 when the demonstration ran through and 2 when something stopped it, with the reason on
// err. Refusals that the steps show do not count as failures.
int historyDemo(QTextStream &out, QTextStream &err)
{
    // Declared first so that it is destroyed last: the channel, the contexts and the statement log
    // are gone before the launcher stops and its folder is removed.
    DemoLauncher launcher;
    if (!launcher.ok()) {
        err << launcher.error() << "\n";
        return 2;
    }
    auto exec = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    if (!exec ||
        !exec->startDatabaseNamedWithOptions(Database, QStringLiteral("-create -rlpriv"))) {
        err << "Cannot create " << Database << ": " << dbclient::FBExecHandler::errorMessage()
            << "\n";
        return 2;
    }
    auto model = modelry::OBModelConverter::initWithOBModel(
                     modelry::OBModel::readPropertyList(historyDemoModel()).value())
                     ->fbmodelIncludingMeta(false);
    // The schema channel below and the demonstration's editing contexts both connect through the
    // model, so this must come before either is made.
    model->setHostDatabasePortUsernamePasswordDatabasePassword(
        QStringLiteral("localhost"), Database, QString(), QStringLiteral("_SYSTEM"), QString(),
        QString());
    out << "Database " << Database << " on a launcher of its own; the statements go to the "
        << "system log.\n";
    try {
        {
            // The inner block ends the channel's life once the schema is committed, before the
            // demonstration opens its own context.
            auto channel = keelstone::FBDatabaseChannel::initWithConnectionDictionary(
                model->connectionDictionary());
            if (!channel) {
                err << "Cannot log in to " << Database << "\n";
                return 2;
            }
            const QString refused = updateSchema(*channel, model);
            if (!refused.isNull()) {
                err << refused << "\n";
                return 2;
            }
        }
        // Begun after the schema update, so the log is switched on for the demonstration's
        // statements and not for the table definitions.
        StatementLog log;
        Demo(out, model).run();
    } catch (const core::Exception &e) {
        // What was printed up to the failure goes out before the error text, which keeps the two
        // in order when both streams end at one terminal.
        out.flush();
        err << e.name() << ": " << e.reason() << "\n";
        return 2;
    }
    out.flush();
    return 0;
}

} // namespace modelrytool
