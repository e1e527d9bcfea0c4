// The operations the kit adds to the platform's images, hosts, views and menus.
#include "../PaneloreTestEnvironment.h"

#include <interfacekit/extensions/FBHostExtension.h>
#include <interfacekit/extensions/FBImageExtension.h>
#include <interfacekit/extensions/FBMenuExtension.h>
#include <interfacekit/extensions/FBViewExtension.h>

#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/View.h>
#include <platform/ui/graphics/Image.h>

#include <platform/core/io/Host.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using namespace panelore;

// A "tiff" that only the registered test bundle holds is found; a named image is preferred
// to a resource of its name; an unknown name answers nil.
TEST(FBImageExtension, FindsImagesInEveryBundle)
{
    ASSERT_TRUE(PaneloreTestEnvironment::registerTestBundle());
    EXPECT_EQ(ui::Image::imageNamed(QStringLiteral("PaneloreTestOnly")), nullptr);
    const core::Ref<ui::Image> found = findImageNamed(QStringLiteral("PaneloreTestOnly"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), core::Size(8, 8));
    // The kit's own images come from its bundle.
    ASSERT_TRUE(findImageNamed(QStringLiteral("DBRunning")));
    EXPECT_EQ(findImageNamed(QStringLiteral("DBRunning"))->size(), core::Size(32, 32));

    auto named = ui::Image::initWithSize({3, 3});
    ASSERT_TRUE(named->setName(QStringLiteral("PaneloreTestNamed")));
    EXPECT_EQ(findImageNamed(QStringLiteral("PaneloreTestNamed")), named);
    named->setName(QString());
    EXPECT_EQ(findImageNamed(QStringLiteral("PaneloreTestNamed"))->size(), core::Size(4, 4));

    LogCapture log;
    EXPECT_EQ(findImageNamed(QStringLiteral("NoSuchPaneloreImage")), nullptr);
    EXPECT_EQ(findImageNamed(QStringLiteral("../bundle/PaneloreTestOnly")), nullptr);
}

TEST(FBHostExtension, AnswersNilForNoName)
{
    EXPECT_EQ(hostWithBadName(QString()), nullptr);
    const core::Ref<core::Host> host = hostWithBadName(QStringLiteral("localhost"));
    ASSERT_TRUE(host);
    EXPECT_EQ(host->name(), QStringLiteral("localhost"));
    EXPECT_TRUE(hostWithBadName(QStringLiteral("")));
}

// The picture covers the whole bounds whatever rectangle is asked for.
TEST(FBViewExtension, PicturesTheWholeBounds)
{
    auto view = core::make<ui::View>(core::Rect(0, 0, 40, 30));
    view->addSubview(core::make<ui::View>(core::Rect(5, 5, 10, 10)));
    const core::Ref<ui::Image> image = imageForRect(view.get(), core::Rect(0, 0, 5, 5));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), core::Size(40, 30));
    EXPECT_EQ(imageForRect(nullptr, core::Rect()), nullptr);
}

// A menu reduced keeps its last item with the new title, action, key and target; an empty
// menu is left alone and says so in the log.
TEST(FBMenuExtension, ReducesAMenuToOneItem)
{
    auto menu = core::make<ui::Menu>(QStringLiteral("Databases"));
    for (const char *title : {"one", "two", "three"})
        menu->addItemWithTitleActionKeyEquivalent(QString::fromLatin1(title),
                                                  core::Selector("first:"), QString());
    core::Object target;
    setFirstMenuItemTitleActionKeyEquivalentTarget(
        menu.get(), QStringLiteral("Only"), core::Selector("only:"), QStringLiteral("o"), &target);
    ASSERT_EQ(menu->numberOfItems(), 1);
    const ui::MenuItem *item = menu->itemAtIndex(0);
    EXPECT_EQ(item->title(), QStringLiteral("Only"));
    EXPECT_EQ(item->action(), core::Selector("only:"));
    EXPECT_EQ(item->keyEquivalent(), QStringLiteral("o"));
    EXPECT_EQ(item->target(), &target);

    decompose(menu.get());
    ASSERT_EQ(menu->numberOfItems(), 1);
    EXPECT_TRUE(menu->itemAtIndex(0)->title().isEmpty());
    EXPECT_TRUE(menu->itemAtIndex(0)->action().isNull());
    EXPECT_EQ(menu->itemAtIndex(0)->target(), nullptr);

    auto empty = core::make<ui::Menu>(QStringLiteral("Empty"));
    LogCapture log;
    decompose(empty.get());
    EXPECT_EQ(empty->numberOfItems(), 0);
    EXPECT_EQ(log.count(QStringLiteral("NSMenu should have at least one item")), 1);
}
