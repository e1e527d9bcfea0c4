#pragma once

#include <platform/core/runtime/Object.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace keelstone {
class FBDatabaseChannel;
class FBModel;
} // namespace keelstone

// The commands of modelry-tool, apart from its main so that tests run the same code.
namespace modelrytool {

// Runs one command; answers the exit status (0 done, 1 usage, 2 failed).
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
int run(const QStringList &arguments);

// The database model as text: each entity in model order with its names, userInfo,
// key, attributes, relationships, actions, values and sub-entities.
QString describeModel(const keelstone::FBModel &model);

// The statements that make the model's tables, views, primary and foreign keys in a new
// database, meta entities left out.
QStringList schemaStatements(const keelstone::FBModel &model);

// The object model of the history demonstration: a root class with a dated value of a
// base type and one of a class type, a sub-class, a role of mode 1 and one of mode 0.
QByteArray historyDemoModel();

// Brings the schema "_SYSTEM" of the channel's database in line with the model's tables,
// views and key constraints (nothing is dropped) and commits; the refusal's text, or a
// null text when every statement was accepted.
QString updateSchema(keelstone::FBDatabaseChannel &channel,
                     const core::Ref<keelstone::FBModel> &model);

// Runs the object model of historyDemoModel on a launcher of its own and prints, after each
// step, the rows of the dated values and the periods of the mode-1 role.
int historyDemo(QTextStream &out, QTextStream &err);

} // namespace modelrytool
