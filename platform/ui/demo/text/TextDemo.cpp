// ui_demo_text: the text view on the offscreen platform. The text of ui_demo_textlayout
// stands in a text view 400 points wide inside a scroll view, whose clip view is pictured at
// 100% and zoomed to the "160%" step (factor 1.5).
//   ui_demo_text [--png FILE] [--png160 FILE]
#include "DemoText.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ClipView.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>

#include <QImage>

#include <cstdio>

namespace {

bool write(const core::Ref<ui::View> &view, const QString &path)
{
    const QImage picture = ui::testing::picture(view.get());
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "ui_demo_text: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%d x %d pixels)\n", qPrintable(path), picture.width(), picture.height());
    return true;
}

} // namespace

namespace {

bool run(int argc, char **argv)
{
    QString png = QStringLiteral("ui_demo_text.png");
    QString png160 = QStringLiteral("ui_demo_text_160.png");
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--png")
            png = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--png160")
            png160 = QString::fromLocal8Bit(argv[++i]);
    }

    // A scroll view with a vertical scroller whose clip view is 400 points wide, the width
    // the layout demo lays its text out in.
    const core::Size content{400, 420};
    const core::Size frame =
        ui::ScrollView::frameSizeForContentSize(content, false, true, ui::BorderType::NoBorder);
    auto window = core::make<ui::Window>(core::Rect(100, 100, frame.width, frame.height),
                                         ui::StandardWindowMask);
    window->setTitle(QStringLiteral("ui_demo_text"));
    auto scrollView = core::make<ui::ScrollView>(core::Rect({0, 0}, frame));
    scrollView->setHasVerticalScroller(true);
    window->contentView()->addSubview(scrollView);
    auto view = core::make<ui::TextView>(core::Rect({0, 0}, content));
    scrollView->setDocumentView(view);
    view->textStorage()->beginEditing();
    demotext::appendDemoText(*view->textStorage());
    view->textStorage()->endEditing();
    view->sizeToFit();
    window->makeKeyAndOrderFront(nullptr);
    ui::testing::drainRunLoop();
    const core::Rect used = view->layoutManager()->usedRectForTextContainer(view->textContainer());
    std::printf("text: %lld characters, %.1f by %.1f points\n", (long long)view->string().size(),
                used.size.width, used.size.height);
    const core::Ref<ui::View> clip(scrollView->contentView());
    bool ok = write(clip, png);

    // "160%": the clip view grows by the factor while its bounds keep their size, and the
    // text view keeps the width of the clip view's bounds.
    const double factor = 1.5;
    const core::Size zoomed = ui::ScrollView::frameSizeForContentSize(
        {content.width * factor, content.height * factor}, false, true, ui::BorderType::NoBorder);
    window->setContentSize(zoomed);
    scrollView->setFrameSize(zoomed);
    scrollView->contentView()->setBoundsSize(content);
    view->setFrameSize({content.width, view->frame().size.height});
    ui::testing::drainRunLoop();
    return write(clip, png160) && ok;
}

} // namespace

int main(int argc, char **argv)
{
    int failures = 0;
    ui::testing::startHarness(argc, argv, [&failures](const QString &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        ++failures;
    });
    const bool ok = run(argc, argv);
    ui::Application::shutDown();
    return ok && failures == 0 ? 0 : 1;
}
