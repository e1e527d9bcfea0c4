/*
 * Turns registered interface files into live objects for an owner. Registration fills process-wide
 * tables, and loadNibNamed looks a name up there and runs its builder with a fresh NibLoader. For
 * a Designer file the builder walks the compiled widget tree from the root down, wraps or replaces
 * widgets with views, and records each object with its name and dynamic properties. No connection
 * is made during that walk; finish then works through the recorded list, so a widget may refer to
 * one that comes later in the tree. The last part builds the same widget trees without making
 * views, to report names that would not resolve.
 */
#include "NibLoading.h"

#include "AdoptedViews_p.h"
#include "Application.h"
#include "Drawer.h"
#include "Guard_p.h"
#include "Panel.h"
#include "View.h"
#include "View_p.h"
#include "Window.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>

#include <QAbstractButton>
#include <QDialog>
#include <QHash>
#include <QLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

#include <map>
#include <vector>

namespace ui {

namespace detail {

CORE_DEFINE_CLASS(WidgetControl, View, "WidgetControl")
{
    // Methods are registered by selector because NibLoader connects through perform: setTarget:
    // and setAction: must be found here for a file's "action" and "target" to reach a button. The
    // lambdas convert between core::Id and the raw pointer that setTarget and target use.
    c.method("setTarget:", [](WidgetControl &v, const core::Id &t) { v.setTarget(t.get()); });
    c.method("target", [](WidgetControl &v) { return core::Id(v.target()); });
    c.method("setAction:", &WidgetControl::setAction);
    c.method("action", &WidgetControl::action);
}

// Puts own where widget stands: same parent, name, geometry, size limits and layout cell. The
// widget is deleted before the return, so callers must go on with own and read what they need from
// the old widget first. With moveChildren false, the old widget's children are deleted along with
// it.
void replaceDesignerWidget(QWidget *widget, QWidget *own, bool moveChildren)
{
    QWidget *host = widget->parentWidget();
    own->setParent(host);
    own->setObjectName(widget->objectName());
    own->setGeometry(widget->geometry());
    own->setSizePolicy(widget->sizePolicy());
    own->setMinimumSize(widget->minimumSize());
    own->setMaximumSize(widget->maximumSize());
    own->setToolTip(widget->toolTip());
    // replaceWidget hands back the layout item of the old widget, which the caller then owns, or
    // null when the layout does not hold it; delete copes with both. The recursive search also
    // finds a widget in a nested layout of the host.
    if (host && host->layout())
        delete host->layout()->replaceWidget(widget, own, Qt::FindChildrenRecursively);
    if (moveChildren)
        for (QObject *child : widget->children())
            if (auto *w = qobject_cast<QWidget *>(child))
                w->setParent(own);
    delete widget;
    // QWidget::setParent hides the widget it moves, so without this call the replacement would
    // stay invisible in a host that is already showing.
    own->show();
}

// An instance made without a widget from a file gets a push button of its own.
WidgetControl::WidgetControl() : WidgetControl(new QPushButton()) {}

// Accepts any widget, but a click sends the action only when it is a QAbstractButton; for other
// widgets nothing is connected.
WidgetControl::WidgetControl(QWidget *button) : View(button)
{
    if (auto *clickable = qobject_cast<QAbstractButton *>(button))
        QObject::connect(clickable, &QAbstractButton::clicked, [this] {
            guarded([this] {
                // The action may drop the last outside reference to this control, for example by
                // closing its window; the local reference keeps it alive until the send has
                // returned.
                core::Ref<WidgetControl> keep(this);
                Application::sharedApplication()->sendActionToFrom(_action, _target, this);
            });
        });
}

} // namespace detail

namespace {

// One registered interface file. The builder is what loading runs; widgets is set for Designer
// files alone and lets the check build the tree without a loader.
struct Entry
{
    QString ownerClass;
    NibBuilder builder;
    DesignerWidgets widgets = nullptr;
};

// The table is created on first use, so a NibRegistrar that is a global in another library can
// register before this file's own globals would be ready. The map is ordered, which makes names()
// and the check's report come out sorted by file name.
std::map<QString, Entry> &registry()
{
    static std::map<QString, Entry> entries;
    return entries;
}

// Keyed by Qt class name; registering a class again replaces its adopter.
QHash<QString, NibRegistry::WidgetAdopter> &adopters()
{
    static QHash<QString, NibRegistry::WidgetAdopter> list;
    return list;
}

// A list rather than a map: several handlers for one property are kept, and they run in the order
// they were registered.
std::vector<std::pair<QString, NibRegistry::PropertyHandler>> &propertyHandlers()
{
    static std::vector<std::pair<QString, NibRegistry::PropertyHandler>> list;
    return list;
}

// Objects made by interface files that no outlet holds; never freed, so that no window
// is freed after the QApplication at the process's end.
std::vector<core::Id> &keptObjects()
{
    static auto *objects = new std::vector<core::Id>();
    return *objects;
}

// Copies the dynamic properties by value, so they outlive a widget that is replaced later. Names
// that begin with "_q_" are Qt's internal ones and are left out.
QVariantMap dynamicProperties(const QObject *object)
{
    QVariantMap map;
    for (const QByteArray &name : object->dynamicPropertyNames())
        if (!name.startsWith("_q_"))
            map.insert(QString::fromLatin1(name), object->property(name.constData()));
    return map;
}

// Qt Designer names what the user left unnamed after its class ("pushButton_2"); such
// names are no outlets.
bool isDesignerDefaultName(const QString &name, const QString &qtClass)
{
    // Qt's own inner widgets (an editable combo box's list, for one).
    if (name.startsWith(QLatin1String("qt_")))
        return true;
    static const QStringList fixed = {QStringLiteral("Form"),       QStringLiteral("Dialog"),
                                      QStringLiteral("MainWindow"), QStringLiteral("centralwidget"),
                                      QStringLiteral("menubar"),    QStringLiteral("statusbar")};
    if (fixed.contains(name))
        return true;
    // The default name is the class name without its Q and with a small first letter. QPushButton
    // gives "pushButton", so "pushButton" and "pushButton_2" match, while "pushButtonOk" does not
    // and counts as a chosen name.
    QString stem = qtClass;
    if (stem.startsWith(QLatin1Char('Q')))
        stem.remove(0, 1);
    if (stem.isEmpty())
        return false;
    stem[0] = stem[0].toLower();
    const QRegularExpression pattern(
        QStringLiteral("^%1(_\\d+)?$").arg(QRegularExpression::escape(stem)));
    return pattern.match(name).hasMatch();
}

// Containers whose children are views of the file; other widgets keep their inner widgets.
bool isPlainContainer(const QWidget *widget)
{
    // Compares the exact class name and not the inheritance: a QScrollArea is a QFrame by descent,
    // yet it is not plain, so its inner widgets are not adopted from here.
    const QString name = QString::fromLatin1(widget->metaObject()->className());
    static const QStringList plain = {QStringLiteral("QWidget"), QStringLiteral("QFrame"),
                                      QStringLiteral("QGroupBox"), QStringLiteral("QDialog"),
                                      QStringLiteral("QMainWindow")};
    return plain.contains(name);
}

// Walks from the widget's own class up through its base classes, so the nearest registration wins:
// an adopter for QAbstractButton serves a QPushButton until one for QPushButton exists. An empty
// function means that none fits.
NibRegistry::WidgetAdopter adopterFor(const QWidget *widget)
{
    for (const QMetaObject *meta = widget->metaObject(); meta; meta = meta->superClass()) {
        auto it = adopters().constFind(QString::fromLatin1(meta->className()));
        if (it != adopters().constEnd())
            return it.value();
    }
    return {};
}

// Raises and does not come back, so callers may use the class they just looked up without a
// further null test.
[[noreturn]] void fileFault(const QString &file, const QString &what)
{
    core::Exception::raise(core::InternalInconsistencyException,
                           QStringLiteral("Interface file %1: %2").arg(file, what));
}

// A Qt layout places its widgets late, normally when the event loop runs. Activating it now gives
// the children their real geometry before the views read it.
void activateLayout(QWidget *widget)
{
    if (QLayout *layout = widget->layout())
        layout->activate();
}

} // namespace

struct NibLoader::Impl
{
    // One object made by the file, with what finish needs to connect it. The Id keeps the object
    // alive while the loader exists; topLevel and heldByOutlet together decide whether it must be
    // kept beyond that.
    struct Made
    {
        core::Id object;
        QString name;
        QString qtClass;
        QVariantMap properties;
        bool topLevel = false;
        bool heldByOutlet = false;
    };

    QString name;
    core::Object *owner = nullptr; // not owned
    std::vector<Made> made;
    // Lookup for connections by object name. The first object recorded under a name keeps it;
    // later ones are still in made and still get connected.
    QHash<QString, core::Id> named;
    // Null outside adoptDesignerWidget, in which case a drawer gets no parent window here.
    Window *window = nullptr; // not owned: the window being adopted
    NibLoader *loader = nullptr;

    void record(const core::Id &object, const QString &objectName, const QString &qtClass,
                QVariantMap properties, bool topLevel)
    {
        made.push_back({object, objectName, qtClass, std::move(properties), topLevel, false});
        if (!objectName.isEmpty() && !named.contains(objectName))
            named.insert(objectName, object);
    }

    void adoptWidget(QWidget *widget, View *parent);
    void connect(const Made &m);
};

// Makes the object for one widget and, where fitting, for its children. An adopter comes first,
// even when the widget has a "uiClass"; then the named class; a plain WidgetView or WidgetControl
// is the fallback. Faults in class names raise instead of being logged.
void NibLoader::Impl::adoptWidget(QWidget *widget, View *parent)
{
    // Properties, name and Qt class are read up front, because a "uiClass" view deletes this
    // widget further down and an adopter may replace it.
    QVariantMap properties = dynamicProperties(widget);
    const QString objectName = widget->objectName();
    const QString qtClass = QString::fromLatin1(widget->metaObject()->className());
    const QString className = properties.value(QStringLiteral("uiClass")).toString();
    core::Ref<View> view;
    bool descend = isPlainContainer(widget);
    QList<QWidget *> placed;
    const NibRegistry::WidgetAdopter adopter = adopterFor(widget);
    if (adopter) {
        view = adopter(widget, *loader);
        // An adopter that answers a view is in charge of the children too and calls
        // adoptChildWidgets for those it wants. If it answers nil, the widget goes on to the plain
        // view below and descend keeps its value.
        if (view)
            descend = false;
    } else if (!className.isEmpty()) {
        core::Class *cls = core::Class::named(className);
        if (!cls)
            fileFault(name, QStringLiteral("no class %1").arg(className));
        // A drawer is no subview of the parent: its widget leaves the host's layout, so that no
        // space is held for it, and becomes the drawer's content. It is recorded as top-level,
        // since no superview holds it, and the return skips the linking below.
        if (cls->isSubclassOfClass(Drawer::staticClass())) {
            auto drawer = core::cast<Drawer>(cls->createInstance());
            if (QWidget *host = widget->parentWidget(); host && host->layout())
                host->layout()->removeWidget(widget);
            core::Ref<View> content = core::make<detail::WidgetView>(widget);
            drawer->setContentView(content);
            if (window)
                drawer->setParentWindow(window);
            record(drawer, objectName, qtClass, std::move(properties), true);
            activateLayout(widget);
            loader->adoptChildWidgets(widget, content.get());
            return;
        }
        if (!cls->isSubclassOfClass(View::staticClass()))
            fileFault(name, QStringLiteral("%1 is no view").arg(className));
        view = core::cast<View>(cls->createInstance());
        // The class's own widget takes the place of the one the file made. Only what the file
        // placed inside becomes subviews: the class's own inner widgets (a table's header and
        // scroll bars) stay its own.
        for (QObject *child : widget->children())
            if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
                placed.push_back(w);
        QWidget *own = view->widget();
        detail::replaceDesignerWidget(widget, own, true);
        // The file's widget is gone at this point; what follows must see the class's own widget.
        widget = own;
    }
    if (!view) {
        if (qobject_cast<QAbstractButton *>(widget))
            view = core::make<detail::WidgetControl>(widget);
        else
            view = core::make<detail::WidgetView>(widget);
    }
    // The parent's list holds the reference to the view, while superview is a plain pointer back.
    // The frame is then taken from the widget, so the position given by the form or its layout is
    // what counts.
    View::Impl &v = view->impl();
    v.superview = parent;
    parent->impl().subviews.push_back(view);
    v.applied = QRect();
    v.takeGeometryFromWidget();
    // Recorded before its children are visited here, so a container comes ahead of its contents in
    // made, and finish connects and wakes them in that order. Where an adopter visits the children
    // itself, they come first.
    record(view, objectName, qtClass, std::move(properties), false);
    if (!className.isEmpty() && !adopter) {
        activateLayout(widget);
        for (QWidget *w : placed)
            adoptWidget(w, view.get());
    } else if (descend) {
        activateLayout(widget);
        loader->adoptChildWidgets(widget, view.get());
    }
}

NibLoader::NibLoader(const QString &name, core::Object *owner) : d(std::make_unique<Impl>())
{
    d->name = name;
    d->owner = owner;
    d->loader = this;
}

NibLoader::~NibLoader() = default;

const QString &NibLoader::name() const
{
    return d->name;
}

core::Object *NibLoader::owner() const
{
    return d->owner;
}

// For builders written in C++. An object that is no View counts as top-level, so finish keeps it
// alive if no outlet takes it; a view is left to its superview or outlet.
void NibLoader::addObject(const core::Id &object, const QString &name)
{
    CORE_ASSERT(object);
    d->record(object, name, QString(), {}, !core::cast<View>(object));
}

bool NibLoader::setOutlet(const QString &outlet, const core::Id &object)
{
    // Without an owner the call fails silently; a missing setter is logged.
    if (!d->owner)
        return false;
    if (!d->owner->classObject()->setterForKey(outlet)) {
        core::Log::warning(QStringLiteral("Interface file %1: %2 has no outlet %3")
                               .arg(d->name, d->owner->className(), outlet));
        return false;
    }
    d->owner->takeValueForKeyThroughAccessor(object, outlet);
    // Marks the object as held, which stops finish from keeping it for the process. From then on
    // its lifetime rests with the owner. An object the builder never added is set all the same,
    // with nothing to mark.
    for (auto &m : d->made)
        if (m.object == object)
            m.heldByOutlet = true;
    return true;
}

core::Id NibLoader::objectNamed(const QString &name) const
{
    if (name == QLatin1String("owner"))
        return core::Id(d->owner);
    // "firstResponder" needs no case of its own: unless an object bears that name, the lookup
    // finds nothing and gives nil, which as a target means the responder chain. "owner" is tested
    // first, so an object of that name cannot be reached.
    return d->named.value(name);
}

// Makes the window, turns root into its content view and adopts the widgets below it. A "uiClass"
// on the root must name a Window subclass; without one, a QDialog gives a Panel and other roots a
// Window.
core::Ref<Window> NibLoader::adoptDesignerWidget(QWidget *root)
{
    CORE_ASSERT(root != nullptr);
    QVariantMap properties = dynamicProperties(root);
    const QString className = properties.value(QStringLiteral("uiClass")).toString();
    core::Ref<Window> window;
    if (!className.isEmpty()) {
        core::Class *cls = core::Class::named(className);
        if (!cls || !cls->isSubclassOfClass(Window::staticClass()))
            fileFault(d->name, QStringLiteral("%1 is no window class").arg(className));
        window = core::cast<Window>(cls->createInstance());
    } else if (qobject_cast<QDialog *>(root)) {
        window = core::make<Panel>();
    } else {
        window = core::make<Window>();
    }
    // The form's size is noted before root moves into the window, where it can be resized, and is
    // set again as the content size afterwards.
    const QSize size = root->size();
    window->setTitle(root->windowTitle());
    if (root->minimumWidth() > 0 || root->minimumHeight() > 0)
        window->setMinSize({double(root->minimumWidth()), double(root->minimumHeight())});
    core::Ref<View> content = core::make<detail::WidgetView>(root);
    window->setContentView(content);
    window->setContentSize({double(size.width()), double(size.height())});
    // The window is recorded under the root's name and properties, so a connection to that name
    // reaches the window and not its content view.
    d->record(window, root->objectName(), QString::fromLatin1(root->metaObject()->className()),
              std::move(properties), true);
    // Drawers found below attach to this window. The former value is put back afterwards, so a
    // nested call does not change the window of the outer one.
    Window *previous = std::exchange(d->window, window.get());
    activateLayout(root);
    adoptChildWidgets(root, content.get());
    d->window = previous;
    return window;
}

void NibLoader::adoptChildWidgets(QWidget *container, View *view)
{
    CORE_ASSERT(container != nullptr && view != nullptr);
    // Works on a copy of the list, because adopting a child can delete it and insert another
    // widget into the same container.
    const QObjectList children = container->children();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow())
            d->adoptWidget(widget, view);
    }
}

// Called by adopters, which get the property's class checked against the one they can handle: a
// name that is unknown or not of that kind raises with the file's name.
core::Ref<View> NibLoader::makeView(QWidget *widget, core::Class *viewClass)
{
    CORE_ASSERT(widget != nullptr && viewClass != nullptr);
    const QString className = widget->property("uiClass").toString();
    if (className.isEmpty())
        return core::cast<View>(viewClass->createInstance());
    core::Class *cls = core::Class::named(className);
    if (!cls)
        fileFault(d->name, QStringLiteral("no class %1").arg(className));
    if (!cls->isSubclassOfClass(viewClass))
        fileFault(d->name, QStringLiteral("%1 is no %2").arg(className, viewClass->name()));
    return core::cast<View>(cls->createInstance());
}

// Applies the recorded dynamic properties to one object. It runs after the whole tree is made, and
// a property the object has no method for is logged and skipped, so one bad connection does not
// stop the load.
void NibLoader::Impl::connect(const Made &m)
{
    const QVariantMap &p = m.properties;
    const core::Id &object = m.object;
    auto say = [&](const QString &what) {
        core::Log::warning(QStringLiteral("Interface file %1: %2").arg(name, what));
    };
    auto send = [&](const char *selector, const core::Argument &argument) {
        const core::Selector sel(selector);
        if (!object->respondsToSelector(sel)) {
            say(QStringLiteral("%1 takes no %2").arg(object->className(), sel.string()));
            return;
        }
        object->perform(sel, std::span<const core::Argument>(&argument, 1));
    };
    if (p.contains(QStringLiteral("tag")))
        send("setTag:", core::Argument::fromInt(p.value(QStringLiteral("tag")).toLongLong()));
    if (p.contains(QStringLiteral("action")))
        send("setAction:",
             core::Argument(core::Selector(p.value(QStringLiteral("action")).toString())));
    if (p.contains(QStringLiteral("doubleAction")))
        send("setDoubleAction:",
             core::Argument(core::Selector(p.value(QStringLiteral("doubleAction")).toString())));
    // The target is sent only along with an action; a "target" property alone has no effect. With
    // "action" set and no "target", nil is sent.
    if (p.contains(QStringLiteral("action")) || p.contains(QStringLiteral("doubleAction")))
        send("setTarget:",
             core::Argument(loader->objectNamed(p.value(QStringLiteral("target")).toString())));
    if (p.contains(QStringLiteral("delegate")))
        send("setDelegate:",
             core::Argument(loader->objectNamed(p.value(QStringLiteral("delegate")).toString())));
    if (p.contains(QStringLiteral("dataSource")))
        send("setDataSource:",
             core::Argument(loader->objectNamed(p.value(QStringLiteral("dataSource")).toString())));
    // These two properties are read for windows alone. A first responder name that belongs to no
    // view casts to nil.
    if (auto built = core::cast<Window>(object)) {
        if (p.contains(QStringLiteral("initialFirstResponder")))
            built->setInitialFirstResponder(
                core::cast<View>(loader->objectNamed(
                                     p.value(QStringLiteral("initialFirstResponder")).toString()))
                    .get());
        if (p.contains(QStringLiteral("frameAutosaveName")))
            built->setFrameAutosaveName(p.value(QStringLiteral("frameAutosaveName")).toString());
    }
    // Handlers come after the built-in properties, so they find tag, target and delegate in place.
    // They may look names up in the loader but must not add objects to it, as finish is iterating
    // over the list.
    for (const auto &[property, handler] : propertyHandlers())
        if (p.contains(property))
            handler(object, p.value(property), *loader);
}

void NibLoader::finish()
{
    // A name the owner has no setter for only names the object inside the file (the
    // registry's check reports names that look meant as outlets).
    for (auto &m : d->made)
        if (!m.name.isEmpty() && d->owner && d->owner->classObject()->setterForKey(m.name))
            setOutlet(m.name, m.object);
    // Connections follow the outlets and come before any awakeFromNib, so an object that wakes up
    // can rely on both, its own and those of the others.
    for (const auto &m : d->made)
        d->connect(m);
    // Must happen before the loader goes away, since its list may hold the last reference. Views
    // are not top-level and are skipped.
    for (const auto &m : d->made)
        if (m.topLevel && !m.heldByOutlet)
            keptObjects().push_back(m.object);
    const core::Selector awake("awakeFromNib");
    for (const auto &m : d->made)
        if (m.object->respondsToSelector(awake))
            m.object->perform(awake);
    // The owner wakes last, when the file's objects have done their own set-up.
    if (d->owner && d->owner->respondsToSelector(awake))
        d->owner->perform(awake);
}

// The registry.

void NibRegistry::registerBuilder(const QString &name, const QString &ownerClass,
                                  NibBuilder builder)
{
    // A second registration under the same name replaces the first. The null function pointer
    // marks a C++ builder, whose contents the check cannot read.
    registry()[name] = Entry{ownerClass, std::move(builder), nullptr};
}

void NibRegistry::registerDesignerFile(const QString &name, const QString &ownerClass,
                                       DesignerWidgets widgets)
{
    // Wraps the form in a builder, so loading treats both kinds alike. Each load builds a new
    // widget tree. The window that adoptDesignerWidget answers is dropped here, as the loader's
    // list already holds it.
    registry()[name] =
        Entry{ownerClass, [widgets](NibLoader &loader) { loader.adoptDesignerWidget(widgets()); },
              widgets};
}

bool NibRegistry::hasBuilder(const QString &name)
{
    return registry().count(name) > 0;
}

QStringList NibRegistry::names()
{
    QStringList list;
    for (const auto &[name, entry] : registry())
        list.append(name);
    return list;
}

void NibRegistry::registerWidgetAdopter(const QString &qtClassName, WidgetAdopter adopter)
{
    adopters().insert(qtClassName, std::move(adopter));
}

void NibRegistry::registerPropertyHandler(const QString &property, PropertyHandler handler)
{
    propertyHandlers().emplace_back(property, std::move(handler));
}

namespace {

// The receiver of an action sent along the responder chain is known only when it is sent, so the
// check is content with one class in the process that has the method.
bool someClassImplements(core::Selector selector)
{
    for (core::Class *cls : core::Class::allClasses())
        if (cls->instancesRespondToSelector(selector))
            return true;
    return false;
}

// Builds the form's widgets, compares their names and properties with the registered classes and
// deletes them again. No view or window object is made. An owner class that is empty or unknown
// gives a null owner, and the tests against it are passed over.
void checkDesignerFile(const QString &file, const Entry &entry, QStringList &problems)
{
    QWidget *root = entry.widgets();
    core::Class *owner =
        entry.ownerClass.isEmpty() ? nullptr : core::Class::named(entry.ownerClass);
    QList<QWidget *> widgets{root};
    // Qt's own inner widgets (a scroll area's viewport and scroller holders) are no part of
    // the file.
    for (QWidget *w : root->findChildren<QWidget *>())
        if (!w->objectName().startsWith(QLatin1String("qt_")))
            widgets << w;
    // Filled in a first pass over the widgets, so the second can resolve a target that comes later
    // in the form. A null class means the name exists but its view class is not known here, as for
    // a plain button.
    QHash<QString, core::Class *> classOfName;
    for (QWidget *w : widgets) {
        const QString className = w->property("uiClass").toString();
        core::Class *cls = nullptr;
        if (!className.isEmpty()) {
            cls = core::Class::named(className);
            // The root has to be a window class; other widgets may name a view or a drawer, the
            // two kinds that adoptWidget accepts.
            const bool fits =
                cls && (w == root ? cls->isSubclassOfClass(Window::staticClass())
                                  : cls->isSubclassOfClass(View::staticClass()) ||
                                        cls->isSubclassOfClass(Drawer::staticClass()));
            if (!fits)
                problems << QStringLiteral("%1: %2 is no %3 class")
                                .arg(file, className,
                                     w == root ? QStringLiteral("window") : QStringLiteral("view"));
        } else if (w == root) {
            cls = qobject_cast<QDialog *>(root) ? Panel::staticClass() : Window::staticClass();
        }
        if (!w->objectName().isEmpty())
            classOfName.insert(w->objectName(), cls);
    }
    auto knows = [&](const QString &name) {
        return name == QLatin1String("owner") || classOfName.contains(name);
    };
    for (QWidget *w : widgets) {
        const QString objectName = w->objectName();
        const QString qtClass = QString::fromLatin1(w->metaObject()->className());
        if (owner && !objectName.isEmpty() && !isDesignerDefaultName(objectName, qtClass) &&
            !owner->setterForKey(objectName))
            problems
                << QStringLiteral("%1: %2 has no outlet %3").arg(file, owner->name(), objectName);
        const std::pair<const char *, QString> actions[] = {
            {"action", QStringLiteral("action")},
            {"doubleAction", QStringLiteral("double action")}};
        for (const auto &[property, kind] : actions) {
            const QString action = w->property(property).toString();
            if (action.isEmpty())
                continue;
            const core::Selector sel(action);
            const QString target = w->property("target").toString();
            // Stays true where nothing can be decided: no known owner class, a target whose class
            // is null, or an unknown target, which gets its own message. For example, "save:"
            // aimed at a plain widget passes, while "save:" with no target needs some class that
            // implements it.
            bool found = true;
            if (target == QLatin1String("owner"))
                found = !owner || owner->instancesRespondToSelector(sel);
            else if (target.isEmpty() || target == QLatin1String("firstResponder"))
                found = someClassImplements(sel);
            else if (!knows(target))
                problems << QStringLiteral("%1: no object %2 for the target of %3")
                                .arg(file, target, objectName);
            else if (core::Class *cls = classOfName.value(target))
                found = cls->instancesRespondToSelector(sel);
            if (!found)
                problems << QStringLiteral("%1: no receiver of the %2 %3 of %4")
                                .arg(file, kind, action, objectName);
        }
        for (const char *property : {"delegate", "dataSource", "initialFirstResponder"}) {
            const QString value = w->property(property).toString();
            if (!value.isEmpty() && !knows(value))
                problems << QStringLiteral("%1: no object %2 for the %3 of %4")
                                .arg(file, value, QLatin1String(property), objectName);
        }
    }
    // Deleting the root deletes the widgets below it, so the pointers in the list end here.
    delete root;
}

} // namespace

QStringList NibRegistry::unresolvedNames()
{
    QStringList problems;
    for (const auto &[name, entry] : registry()) {
        // An unknown owner class gives one line, and the form is still checked; its outlets are
        // not reported on top of that.
        if (!entry.ownerClass.isEmpty() && !core::Class::named(entry.ownerClass))
            problems << QStringLiteral("%1: no owner class %2").arg(name, entry.ownerClass);
        if (entry.widgets)
            checkDesignerFile(name, entry, problems);
    }
    return problems;
}

NibRegistrar::NibRegistrar(const char *name, const char *ownerClass, NibBuilder builder)
{
    NibRegistry::registerBuilder(QString::fromUtf8(name), QString::fromUtf8(ownerClass),
                                 std::move(builder));
}

// A QWidget *(*)() cannot be called with a NibLoader, so it does not convert to NibBuilder and a
// designerWidgets pointer selects this overload.
NibRegistrar::NibRegistrar(const char *name, const char *ownerClass, DesignerWidgets widgets)
{
    NibRegistry::registerDesignerFile(QString::fromUtf8(name), QString::fromUtf8(ownerClass),
                                      widgets);
}

bool loadNibNamed(const QString &name, core::Object *owner)
{
    auto it = registry().find(name);
    if (it == registry().end())
        return false;
    // A copy, so that registering the same name again while the builder runs cannot destroy the
    // function being executed.
    NibBuilder builder = it->second.builder;
    NibLoader loader(name, owner);
    builder(loader);
    // If the builder raises, this is not reached: no connections are made and nothing receives
    // awakeFromNib.
    loader.finish();
    return true;
}

} // namespace ui
