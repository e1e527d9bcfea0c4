// The other process of the identity tests: reads an object ID from its standard input and
// answers on its standard output, in the same form, a dictionary:
//   "read"       the object ID as read here
//   "identifier" the identifier it got here (a number)
//   "found"      the title of the stored object it finds in a context of this process
//   "own"        an object ID made here for the same row
//
//   keelstone_ids_peer text <n>       the text archive (as messages and job dictionaries)
//   keelstone_ids_peer platform <n>   the platform archiver (as the pasteboard)
//
// Before reading, this process asks its entity table for n + 1 other names, so that it
// numbers the entity n + 1: otherwise than the test, which numbers it n.

#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBDeserializer.h>
#include <persistence/archive/FBSerializer.h>
#include <persistence/archive/FBUnarchiver.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBEntityManager.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/serialization/Unarchiver.h>

#include <QCoreApplication>

#include <cstdio>

using namespace keelstone;

namespace {

// The row is entered by hand: this process needs no database.
class PeerContext : public FBEditingContext
{
public:
    explicit PeerContext(const core::Ref<FBModel> &model) : FBEditingContext(model) {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    bool ok = false;
    const int testsNumber = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt(&ok) : 0;
    if ((mode != QLatin1String("text") && mode != QLatin1String("platform")) || !ok ||
        testsNumber < 0) {
        std::fprintf(stderr, "usage: keelstone_ids_peer text|platform <n>\n");
        return 2;
    }
    for (int i = 0; i <= testsNumber; ++i)
        FBEntityManager::manager()->identifierForEntityName(QStringLiteral("PeerOnly%1").arg(i));

    // The row the ID names, registered in a context of this process.
    auto model = core::make<FBModel>();
    model->setHostDatabasePortUsernamePasswordDatabasePassword("localhost", "Veritome", "", "", "",
                                                               "");
    auto book = core::make<FBEntity>();
    book->setName("IdsCrossBook");
    for (const char *name : {"bookId", "title"}) {
        auto a = core::make<FBAttribute>();
        a->setName(QString::fromLatin1(name));
        book->addAttribute(a);
    }
    book->setPrimaryKeyAttributes(core::Array::with({book->attributeNamed("bookId")}));
    model->addEntity(book);
    auto context = core::make<PeerContext>(model);
    auto row = FBObject::createObjectForEntity(book);
    row->valueDic()->setObjectForKey(core::num(77), QStringLiteral("bookId"));
    row->valueDic()->setObjectForKey(core::str(QStringLiteral("Atlas")), QStringLiteral("title"));
    row->setValid();
    context->recordObject(row);

    try {
        const QByteArray input =
            core::FileHandle::fileHandleWithStandardInput()->readDataToEndOfFile()->bytes();
        core::Id read;
        if (mode == QLatin1String("text"))
            read = FBUnarchiver::unarchivedPropertyList(
                FBDeserializer::deserializePropertyListFromData(input));
        else
            read = core::Unarchiver::unarchiveObjectWithData(input);
        auto id = core::cast<FBObjectID>(read);
        auto answer = core::MutableDictionary::with();
        if (id) {
            answer->setObjectForKey(id, QStringLiteral("read"));
            answer->setObjectForKey(core::num(int(id->identifier())), QStringLiteral("identifier"));
            if (auto found = context->objectForObjectID(id))
                answer->setObjectForKey(found->valueForKey(QStringLiteral("title")),
                                        QStringLiteral("found"));
        }
        answer->setObjectForKey(row->objectID(), QStringLiteral("own"));
        const QByteArray output =
            mode == QLatin1String("text")
                ? FBSerializer::serializePropertyList(FBArchiver::archivedPropertyList(answer))
                : core::Archiver::archivedDataWithRootObject(answer);
        core::FileHandle::fileHandleWithStandardOutput()->writeData(output);
    } catch (const core::Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.reason()));
        context->shutdown();
        return 1;
    }
    context->shutdown();
    return 0;
}
