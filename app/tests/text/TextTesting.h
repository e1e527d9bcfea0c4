#pragma once

// What the body text tests share: a saved document with two sections and a footnote on the
// test's database, the footnote's body edited by a body controller in a real offscreen
// window, the main menu's items chosen as the user chooses them, and the stored text read
// back in a fresh editing context.
#include <app/testing/AppTesting.h>
#include <app/text/BodyController.h>
#include <app/text/BodyTextView.h>
#include <app/text/QYTextStorage.h>

#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Footnote.h>
#include <document/model/Section.h>
#include <document/testing/DocumentFixture.h>
#include <document/views/ScalingScrollView.h>

#include <app/application/AppStrings.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>

#include <QRegularExpression>

namespace texttest {

using namespace documenttest;

using apptesting::choose;
using apptesting::menuItem;

// Whether the main menu's item is enabled once validated.
inline bool isEnabled(const char *action)
{
    const auto [menu, item] = menuItem(action);
    if (!item)
        return false;
    menu->update();
    return item->isEnabled();
}

// A controller whose window's edited mark the view sets and reads by name.
class MarkingController : public quillary::BodyController
{
    CORE_OBJECT(MarkingController)
public:
    ui::Window *window = nullptr; // not owned: the fixture's window
    int marks = 0;
    [[nodiscard]] bool isDocumentEdited() const { return window && window->isDocumentEdited(); }
    void setDocumentEdited(bool flag)
    {
        ++marks;
        if (window)
            window->setDocumentEdited(flag);
    }
};

// The document "Fixture document" with two sections, the first of which holds a footnote
// whose body is edited in a window.
class BodyEditing : public LiveDocuments
{
protected:
    void SetUp() override
    {
        LiveDocuments::SetUp();
        if (HasFatalFailure())
            return;
        apptesting::startApplication();
        {
            Context context(model);
            const core::Ref<tessaline::Document> document = makeFixtureDocument(*context, 2);
            ASSERT_TRUE(document);
            const auto footnote = insert<tessaline::Footnote>(*context, QStringLiteral("Footnote"));
            const auto footnoteBody = insert<tessaline::Body>(*context, QStringLiteral("Body"));
            ASSERT_TRUE(footnote && footnoteBody);
            footnote->takeValueForKey(footnoteBody, QStringLiteral("body"));
            const auto first = core::cast<tessaline::Section>(
                core::cast<core::Array>(document->valueForKey(QStringLiteral("subsections")))
                    ->objectAtIndex(0));
            const auto sectionBody =
                core::cast<tessaline::Body>(first->valueForKey(QStringLiteral("body")));
            ASSERT_TRUE(sectionBody);
            sectionBody->addObjectToBothSidesOfRelationshipWithKey(footnote,
                                                                   QStringLiteral("links"));
            footnoteBody->setString(initialText());
            context->saveChanges();
            bodyKey = footnoteBody->valueForKey(QStringLiteral("bodyId"));
            ASSERT_TRUE(bodyKey);
        }
        edit = keelstone::FBEditingContext::createEditingContextForModel(model);
        body = fetch<tessaline::Body>(*edit, QStringLiteral("Body"), bodyKey);
        ASSERT_TRUE(body);
        open(core::make<MarkingController>());
    }

    void TearDown() override
    {
        close();
        if (edit)
            edit->shutdown();
    }

    // The stored text the footnote starts with.
    virtual QString initialText() const { return {}; }

    // A window showing the body through a new controller.
    void open(const core::Ref<MarkingController> &newController)
    {
        close();
        controller = newController;
        controller->initWithSessionController(nullptr);
        scrollView = quillary::BodyTextView::scrollViewWithRectTextStorage(
            core::Rect(0, 0, 480, 320), controller->textStorage());
        view = core::cast<quillary::BodyTextView>(core::Id(scrollView->documentView()));
        view->setDelegate(controller.get());
        controller->setTextView(view);
        controller->setBody(body);
        window = core::make<ui::Window>(core::Rect(60, 200, 480, 320), ui::StandardWindowMask);
        window->contentView()->addSubview(scrollView);
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(view.get());
        controller->window = window.get();
    }

    void close()
    {
        if (window)
            window->orderOut(nullptr);
        if (view)
            view->setDelegate(nullptr);
        if (controller)
            controller->setTextView(nullptr);
        window = nullptr;
        view = nullptr;
        scrollView = nullptr;
        controller = nullptr;
    }

    // Types the text key by key, a line feed as the Return key; after each key the run loop
    // runs what the key left for after the event (a formula's change notice), as between
    // a person's keys.
    void type(const QString &text)
    {
        for (QChar c : text) {
            if (c == u'\n')
                ui::testing::typeKey(window.get(), Qt::Key_Return, 0, QStringLiteral("\r"));
            else
                ui::testing::typeText(window.get(), QString(c));
            ui::testing::drainRunLoop();
        }
    }
    void key(int qtKey, unsigned flags = 0, const QString &text = {})
    {
        ui::testing::typeKey(window.get(), qtKey, flags, text);
        ui::testing::drainRunLoop();
    }
    [[nodiscard]] quillary::QYTextStorage &storage() const { return *controller->textStorage(); }
    [[nodiscard]] QString shown() const { return storage().string(); }

    // Saves the editing context and reads the body's stored text in a fresh one.
    QString storedText()
    {
        edit->saveChanges();
        Context fresh(model);
        const auto stored = fetch<tessaline::Body>(*fresh, QStringLiteral("Body"), bodyKey);
        return stored ? stored->string() : QStringLiteral("<no body>");
    }
    // The number of stored rows of the entity.
    int storedCount(const QString &entityName)
    {
        Context fresh(model);
        return int(fresh->objectsWithFetchSpecification(query(entityName))->count());
    }

    core::Id bodyKey;
    core::Ref<keelstone::FBEditingContext> edit;
    core::Ref<tessaline::Body> body;
    core::Ref<MarkingController> controller;
    core::Ref<tessaline::ScalingScrollView> scrollView;
    core::Ref<quillary::BodyTextView> view;
    core::Ref<ui::Window> window;
};

// The MathML of the text's first formula element; empty when there is none.
inline QString firstFormula(const QString &stored)
{
    static const QRegularExpression element(QStringLiteral("<formula[^>]*>(.*?)</formula>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = element.match(stored);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace texttest
