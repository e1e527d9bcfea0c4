#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace keelstone {
class FBModel;
}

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

} // namespace modelrytool
