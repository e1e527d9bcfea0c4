#pragma once

// A document database on a launcher of its own, for benchmarks and programs that run without
// the test fixtures: a private launcher, the database made on it, Tessaline's object model
// converted with the connection dictionary for it, and the schema brought up. The launcher
// and its servers stop when the object goes.
#include "DocumentDatabase.h"

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/model/FBModel.h>

#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include <memory>

namespace documenttesting {

struct OwnDocumentDatabase
{
    explicit OwnDocumentDatabase(const QString &name)
        : launcher(std::make_unique<dbclient::testing::TestLauncher>())
    {
        auto h = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
        if (!launcher->ok() || !h ||
            !h->startDatabaseNamedWithOptions(name, QStringLiteral("-create"))) {
            error = QStringLiteral("no database: ") + dbclient::FBExecHandler::errorMessage();
            return;
        }
        model = documentDatabaseModelFor(QStringLiteral("localhost"), name,
                                         QStringLiteral("_SYSTEM"), QString());
        auto channel = keelstone::FBDatabaseChannel::initWithConnectionDictionary(
            model->connectionDictionary());
        error = channel ? updateSchema(*channel, model) : QStringLiteral("no channel");
        if (!error.isEmpty())
            model = nullptr;
    }

    std::unique_ptr<dbclient::testing::TestLauncher> launcher;
    core::Ref<keelstone::FBModel> model; // nil when `error` says why
    QString error;
};

} // namespace documenttesting
