// ui_demo_textlayout: the text model laid out in a container 400 points wide and drawn
// through the layout manager into a PNG file; it opens no window.
//   ui_demo_textlayout [--png FILE] [--scale N]
#include "DemoText.h"

#include <platform/ui/graphics/ImageContext.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    // Fonts in Qt need a QGuiApplication, so it has to exist before any text is built.
    QGuiApplication app(argc, argv);
    QString path = QStringLiteral("ui_demo_textlayout.png");
    double scale = 2;
    const QStringList args = app.arguments();
    // Stops one short of the end, so an option always has a value to take; one standing last is
    // ignored.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--png"))
            path = args[++i];
        else if (args[i] == QStringLiteral("--scale"))
            scale = args[++i].toDouble();
    }

    auto storage = ui::TextStorage::with();
    auto manager = core::make<ui::LayoutManager>();
    // The height is far more than the text needs, so only the width limits the lines and
    // everything fits into one container.
    auto container = ui::TextContainer::initWithContainerSize({400, 1.0e7});
    manager->addTextContainer(container);
    storage->addLayoutManager(manager);

    storage->beginEditing();
    demotext::appendDemoText(*storage);
    storage->endEditing();

    const core::Rect used = manager->usedRectForTextContainer(container.get());
    // The extra 20 is a margin of 10 above, made by drawing at y 10, and 10 below.
    ui::ImageContext context(core::Size(400, used.size.height + 20), true, scale, Qt::white);
    const core::Range all(0, manager->numberOfGlyphs());
    // The background has to come before the glyphs, or it would paint over them.
    manager->drawBackgroundForGlyphRangeAtPoint(all, {0, 10});
    manager->drawGlyphsForGlyphRangeAtPoint(all, {0, 10});
    const QImage image = context.takeImage();
    // Saving does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // With no format given, Qt picks it by the suffix of the path.
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s: %d lines of text, %.1f x %.1f points\n", qPrintable(path),
                int(manager->mirror().lineCount()), used.size.width, used.size.height);
    return 0;
}
