// The other process of the context tests: an editing context of its own on the test's
// database (found through the launcher the test started), driven line by line.
//
//   keelstone_context_peer <database>
//
// Commands on standard input, one answer line each on standard output:
//   fetch <key>          the shelf of that key; answers its name
//   set <key> <text>     sets a value of the fetched shelf; answers "ok"
//   delete               deletes the fetched shelf (its DELETE goes out, the transaction
//                        stays open); answers "deleted" or "refused: <reason>"
//   save                 saves the context; answers "saved" or "refused: <reason>"
//   end                  lets the run-loop pass end (the fetch's rollback runs); "ended"
//   quit                 ends the process

#include <persistence/testing/LibraryModel.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>

#include <cstdio>
#include <iostream>
#include <string>

using namespace contexttest;

namespace {

void answer(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keelstone_context_peer <database>\n");
        return 2;
    }
    Library library(QString::fromLocal8Bit(argv[1]));
    auto context = FBEditingContext::createEditingContextForModel(library.model);
    if (!context) {
        std::fprintf(stderr, "no context on %s\n", argv[1]);
        return 1;
    }
    Ref<FBObject> shelf;
    std::string input;
    while (std::getline(std::cin, input)) {
        const QString line = QString::fromStdString(input);
        const QString command = line.section(u' ', 0, 0);
        try {
            if (command == QLatin1String("fetch")) {
                auto found = context->objectsWithFetchSpecification(
                    FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
                        "Shelf",
                        FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                            "pk", core::Selector("isEqualTo:"),
                            core::num(QLocale::c().toInt(line.section(u' ', 1, 1)))),
                        {}));
                shelf = core::cast<FBObject>(found->firstObject());
                answer(shelf ? core::textOf(shelf->valueForKey("name")) : QStringLiteral("<none>"));
            } else if (command == QLatin1String("set") && shelf) {
                shelf->takeValueForKey(core::str(line.section(u' ', 2)), line.section(u' ', 1, 1));
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("delete") && shelf) {
                answer(context->deleteObject(shelf) ? QStringLiteral("deleted")
                                                    : QStringLiteral("not deleted"));
            } else if (command == QLatin1String("save")) {
                context->saveChanges();
                answer(QStringLiteral("saved"));
            } else if (command == QLatin1String("end")) {
                core::RunLoop::currentRunLoop()->runUntil(
                    [] { return core::RunLoop::currentRunLoop()->pendingPerformCount() == 0; },
                    QDeadlineTimer(30000));
                answer(QStringLiteral("ended"));
            } else if (command == QLatin1String("quit")) {
                break;
            } else {
                answer(QStringLiteral("unknown: ") + line);
            }
        } catch (const core::Exception &e) {
            answer(QStringLiteral("refused: ") + QString(e.reason()).replace(u'\n', u' '));
        }
    }
    shelf = nullptr;
    context->shutdown();
    return 0;
}
