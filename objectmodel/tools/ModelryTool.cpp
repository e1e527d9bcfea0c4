/*
 * Turns an object-model property list into a database model, then prints that model as text,
 * prints its SQL statements or writes it to a folder. run checks the arguments, readModel parses
 * the file, OBModelConverter builds the FBModel, and describeModel or schemaStatements renders it.
 * The history demonstration branches off before any file is read. Errors go to the err stream, and
 * the status tells refused arguments (1) from a failed read, conversion or write (2).
 */
#include "ModelryTool.h"

#include <objectmodel/converter/FBConverterExtension.h>
#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/Modelry.h>
#include <objectmodel/model/OBClass.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/Keelstone.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QFile>

namespace modelrytool {

using keelstone::FBEntity;
using keelstone::FBModel;

namespace {

const char usage[] = "Usage: modelry-tool convert FILE [--meta] [--class PATH]\n"
                     "       modelry-tool schema FILE\n"
                     "       modelry-tool folder FILE FOLDER [--meta]\n"
                     "       modelry-tool history-demo\n"
                     "FILE is an object-model property list.\n";

QString plist(const core::Ref<core::Dictionary> &dictionary)
{
    return dictionary ? QString::fromUtf8(core::writePropertyList(dictionary))
                      : QStringLiteral("{}");
}

QString yesNo(bool flag)
{
    return flag ? QStringLiteral("Y") : QStringLiteral("N");
}

// With no default case, a compiler that warns about switches can point out a rule added to the
// enumeration later. Until it has a case here, such a rule prints as its number.
QString deleteRuleName(keelstone::FBDeleteRule rule)
{
    switch (rule) {
    case keelstone::FBDeleteRuleNullify:
        return QStringLiteral("Nullify");
    case keelstone::FBDeleteRuleCascade:
        return QStringLiteral("Cascade");
    case keelstone::FBDeleteRuleDeny:
        return QStringLiteral("Deny");
    case keelstone::FBDeleteRuleNoAction:
        return QStringLiteral("NoAction");
    }
    return QString::number(int(rule));
}

// The fixed arguments of an action or a value, "index = argument".
template <class Operation> QString fixedArguments(const Operation &operation)
{
    // Empty slots are left out but the others keep their index: a in slot 0 and b in slot 2 give
    // "(0 = a, 2 = b)", and no arguments give "()".
    QStringList out;
    for (int i = 0; i < 4; ++i)
        if (core::Id argument = operation.argumentAtIndex(i))
            out << QString::number(i) + QStringLiteral(" = ") + core::describe(argument);
    return u'(' + out.join(QStringLiteral(", ")) + u')';
}

void describeEntity(const FBEntity &e, QTextStream &s)
{
    s << "entity " << e.name() << "\n";
    s << "    externalName " << e.externalName() << "\n";
    s << "    className " << e.className() << "\n";
    s << "    userInfo " << plist(e.userInfo()) << "\n";
    s << "    primaryKey (" << e.primaryKeyAttributeNames().join(QStringLiteral(", ")) << ")\n";
    for (const auto &a : e.attributes())
        s << "    attribute " << a->name() << ": column " << a->columnName() << ", type "
          << a->externalType() << ", valueClass " << a->valueClassName() << ", width " << a->width()
          << ", precision " << a->precision() << ", scale " << a->scale() << ", allowsNull "
          << yesNo(a->allowsNull()) << ", userInfo " << plist(a->userInfo()) << "\n";
    for (const auto &r : e.relationships()) {
        s << "    relationship " << r->name() << ": ";
        // A flattened relationship is shown by its definition, any other by its attribute pairs. A
        // join side without an attribute leaves its name blank.
        if (r->isFlattened()) {
            s << "definition " << r->definition();
        } else {
            QStringList joins;
            for (const auto &j : r->joins())
                joins << (j->sourceAttribute() ? j->sourceAttribute()->name() : QString()) +
                             QStringLiteral(" -> ") +
                             (j->destinationAttribute() ? j->destinationAttribute()->name()
                                                        : QString());
            s << "joins (" << joins.join(QStringLiteral(", ")) << ")";
        }
        s << ", destination "
          << (r->destinationEntity() ? r->destinationEntity()->name() : QStringLiteral("-"))
          << ", toMany " << yesNo(r->isToMany()) << ", mandatory " << yesNo(r->isMandatory())
          << ", deleteRule " << deleteRuleName(r->deleteRule()) << ", ownsDestination "
          << yesNo(r->ownsDestination()) << "\n";
    }
    for (const auto &action : e.actions())
        s << "    action " << action->name() << ": selector " << action->selector()
          << ", arguments " << fixedArguments(*action) << "\n";
    for (const auto &value : e.values())
        s << "    value " << value->name() << ": selector " << value->selector() << ", arguments "
          << fixedArguments(*value) << "\n";
    QStringList subs;
    for (const auto &sub : e.subEntities())
        subs << sub->name();
    if (!subs.isEmpty())
        s << "    subEntities (" << subs.join(QStringLiteral(", ")) << ")\n";
}

// Answers null on failure with the reason already on err, so run returns 2 without a message of
// its own.
core::Ref<modelry::OBModel> readModel(const QString &path, QTextStream &err)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << path << ": " << file.errorString() << "\n";
        return {};
    }
    auto read = modelry::OBModel::readPropertyList(file.readAll());
    if (!read.ok()) {
        err << path << ": " << read.error() << "\n";
        return {};
    }
    return read.value();
}

int fail(QTextStream &err, const QString &text)
{
    err << text << "\n";
    return 2;
}

} // namespace

QString describeModel(const FBModel &model)
{
    QString text;
    QTextStream s(&text);
    for (const auto &e : model.entities())
        describeEntity(*e, s);
    s.flush();
    return text;
}

// The order follows what each statement refers to: tables, then the views that may read them, then
// primary keys, and last foreign keys, which need the other table and its key to exist. For A with
// a key to B the result is create A, create B, primary key A, primary key B, foreign key A to B.
QStringList schemaStatements(const FBModel &model)
{
    using keelstone::FBSQLExpression;
    QStringList out;
    auto add = [&out](const std::vector<core::Ref<FBSQLExpression>> &statements) {
        for (const auto &statement : statements)
            out << statement->statement();
    };
    // One list serves the table, primary-key and foreign-key passes, so no constraint is put on a
    // table this function did not create.
    const auto tables = modelry::nonMetaAndNonViewEntities(model);
    for (const auto &e : tables)
        add(FBSQLExpression::createTableStatementsForEntity(e));
    for (const auto &e : model.entities())
        if (e->isViewEntity() && !modelry::isMetaEntity(*e))
            add(FBSQLExpression::createViewStatementsForEntity(e));
    for (const auto &e : tables)
        add(FBSQLExpression::primaryKeyConstraintStatementsForEntity(e));
    // A view takes no foreign key: the privileges view is reached through "extra" only.
    for (const auto &e : tables)
        for (const auto &r : e->relationships())
            if (!r->isFlattened() && r->destinationEntity() &&
                !r->destinationEntity()->isViewEntity())
                add(FBSQLExpression::foreignKeyConstraintStatementsForRelationship(r));
    return out;
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    keelstone::Keelstone::initialize_Keelstone();
    modelry::Modelry::initialize_Modelry();
    // The whole list has to match: history-demo with anything after it goes on to the checks below
    // and ends in the usage text.
    if (arguments == QStringList{QStringLiteral("history-demo")})
        return historyDemo(out, err);
    QStringList args = arguments;
    // Removing the flag wherever it stands lets it come before or after the file and leaves
    // positions that can be counted.
    const bool meta = args.removeAll(QStringLiteral("--meta")) > 0;
    QString classPath;
    // The path is taken out before the flag, while i still points at the flag. From convert F
    // --class P, takeAt(3) yields P and removeAt(2) drops the flag, leaving convert F. A flag in
    // last place has no path and is refused; a second --class stays in args and fails the size
    // check.
    if (const qsizetype i = args.indexOf(QStringLiteral("--class")); i >= 0) {
        if (i + 1 >= args.size()) {
            err << usage;
            return 1;
        }
        classPath = args.takeAt(i + 1);
        args.removeAt(i);
    }
    // With no arguments value(0) is an empty string, which matches no command. The expected count
    // includes the command itself: 3 for folder FILE FOLDER, 2 for the others.
    const QString command = args.value(0);
    const qsizetype expected = command == QStringLiteral("folder") ? 3 : 2;
    // A null classPath means --class was not given. The option goes with convert alone and
    // excludes --meta, because the conversion of a single class takes no meta flag.
    if ((command != QStringLiteral("convert") && command != QStringLiteral("schema") &&
         command != QStringLiteral("folder")) ||
        args.size() != expected || (!classPath.isNull() && command != QStringLiteral("convert")) ||
        (!classPath.isNull() && meta)) {
        err << usage;
        return 1;
    }
    auto obmodel = readModel(args.at(1), err);
    if (!obmodel)
        return 2;
    // A core::Exception from the conversion, the rendering or the write becomes status 2, with its
    // name and reason on err.
    try {
        core::Ref<FBModel> model;
        if (!classPath.isNull()) {
            auto obClass = obmodel->classWithPath(classPath);
            if (!obClass)
                return fail(err, QStringLiteral("No class %1 in %2.").arg(classPath, args.at(1)));
            model = modelry::OBModelConverter::fbmodelForOBClass(*obClass);
        } else {
            model = modelry::OBModelConverter::initWithOBModel(obmodel)->fbmodelIncludingMeta(meta);
        }
        // Each printed result is complete before its first character reaches out: describeModel
        // answers the whole text and the loop's statement list is built up front, so an exception
        // in either leaves no partial output.
        if (command == QStringLiteral("convert")) {
            out << describeModel(*model);
        } else if (command == QStringLiteral("schema")) {
            for (const QString &statement : schemaStatements(*model))
                out << statement << "\n";
        } else {
            // Errors left from earlier work are cleared so that the message printed below belongs
            // to this write.
            keelstone::FBErrorManager::clear();
            if (!model->writeToFile(args.at(2)))
                return fail(err, keelstone::FBErrorManager::errorMessage());
        }
    } catch (const core::Exception &e) {
        return fail(err, e.name() + QStringLiteral(": ") + e.reason());
    }
    out.flush();
    return 0;
}

int run(const QStringList &arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return run(arguments, out, err);
}

} // namespace modelrytool
