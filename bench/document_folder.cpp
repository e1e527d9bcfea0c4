// The folder window's check, every 2 seconds on the main thread: a directory of 400 text
// files (4 KB each) and 100 binary files (64 KB each) taken into a folder that already holds
// them unchanged (the directory read into a wrapper and updateFromFileWrapperWithPath), beside
// reading the same files with plain file I/O and serializing the 100 binary files' wrappers
// once. The check is to take at most 3 times the plain side, so that a folder never freezes
// its window. One run on its own launcher and database. The check holds every file at once;
// the file wrappers keep the buffers of files they read for the next read, so a check does
// not take (and fault in) fresh memory for every file each time.
#include <document/model/Folder.h>
#include <document/signature/Author.h>
#include <document/testing/OwnDocumentDatabase.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBModel.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/values/Data.h>
#include <platform/ui/files/FileWrapper.h>

#include "Ratios.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace keelstone;

namespace {

constexpr int TextFiles = 400;
constexpr int BinaryFiles = 100;

struct Fixture
{
    documenttesting::OwnDocumentDatabase database{QStringLiteral("Bench")};
    std::unique_ptr<QTemporaryDir> directory;
    QStringList textNames, binaryNames;
    core::Ref<FBEditingContext> context;
    core::Ref<tessaline::Folder> folder;
    QString error = database.error;

    Fixture()
    {
        if (!error.isEmpty())
            return;
        makeDirectory();
        context = FBEditingContext::createEditingContextForModel(database.model);
        folder = documenttesting::insert<tessaline::Folder>(*context, QStringLiteral("Folder"));
        if (!folder) {
            error = QStringLiteral("no folder");
            return;
        }
        folder->createSignatureWithAuthor(documenttesting::fixtureAuthor());
        folder->updateFromFileWrapperWithPath(ui::FileWrapper::initWithPath(directory->path()),
                                              directory->path());
        context->saveChanges();
        if (context->hasChanges())
            error = QStringLiteral("the folder was not saved");
    }

    ~Fixture()
    {
        folder = nullptr;
        if (context)
            context->shutdown();
        context = nullptr;
    }

    void makeDirectory()
    {
        directory = std::make_unique<QTemporaryDir>(
            core::FileManager::defaultManager()->temporaryDirectory() +
            QStringLiteral("/bench-folder-XXXXXX"));
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(directory->filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                error = QStringLiteral("cannot write ") + name;
        };
        QByteArray line = "\\section{Measure} some text of the paper, line by line.\n";
        for (int i = 0; i < TextFiles; ++i) {
            textNames << QStringLiteral("section%1.tex").arg(i);
            write(textNames.last(), line.repeated(4096 / line.size() + 1).left(4096));
        }
        for (int i = 0; i < BinaryFiles; ++i) {
            QByteArray bytes(65536, '\0');
            for (int b = 0; b < bytes.size(); ++b)
                bytes[b] = char((b * 131 + i * 7) & 0xff);
            binaryNames << QStringLiteral("plot%1.pdf").arg(i);
            write(binaryNames.last(), bytes);
        }
    }
};

// Made on first use, ended in main while the application object still lives.
std::unique_ptr<Fixture> &fixtureHolder()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture &fixture()
{
    if (!fixtureHolder())
        fixtureHolder() = std::make_unique<Fixture>();
    return *fixtureHolder();
}

// Only the directory read into a wrapper: the part of the check that holds every file at once.
void BM_DirectoryWrapper(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    const QString path = f.directory->path();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::FileWrapper::initWithPath(path));
}

void BM_FolderCheck(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    const QString path = f.directory->path();
    for (auto _ : state) {
        f.folder->updateFromFileWrapperWithPath(ui::FileWrapper::initWithPath(path), path);
        if (f.context->hasChanges())
            state.SkipWithError("an unchanged directory changed the folder");
    }
    state.SetItemsProcessed(state.iterations() * (TextFiles + BinaryFiles));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same files read plainly, and the binary ones' wrappers serialized once.
void BM_PlainRead(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString &name : f.textNames)
            total += readAll(f.directory->filePath(name)).size();
        for (const QString &name : f.binaryNames) {
            const auto wrapper = ui::FileWrapper::initRegularFileWithContents(
                core::Data::with(readAll(f.directory->filePath(name))));
            wrapper->setPreferredFilename(name);
            total += wrapper->serializedRepresentation()->length();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * (TextFiles + BinaryFiles));
}

} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectoryWrapper)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    bench::findBundlesInBuildTree();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatio(reporter, "folder check", "BM_FolderCheck", "BM_PlainRead", 3);
    fixtureHolder().reset();
    benchmark::Shutdown();
    return 0;
}
