#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace ui {

class View;
class Window;

// Builds the objects of one interface file for an owner. Nothing is read at run time: each
// interface file is a builder registered under its name, C++ code or a Qt Designer file that
// uic compiled at build time. Adopting a Designer file turns each widget into the matching
// `ui::` object: the top-level widget into a window (a panel for a QDialog) whose content
// view it becomes, the others into views; the dynamic property "uiClass" names a registered
// class instead (a window or view subclass, or a drawer, whose content the widget becomes);
// the controls register adopters for their Qt classes. A widget's objectName is the owner's
// outlet it fills when the owner has a setter of that name. Dynamic properties connect:
// "tag" (a number), "action" and "doubleAction" (selectors) with "target" ("owner",
// "firstResponder", which is also the default, or an object's name), "delegate" and
// "dataSource" (same names), "initialFirstResponder" and "frameAutosaveName" on the
// top-level widget; the other layers register handlers for theirs (formatters, column
// identifiers). A widget that an adopter takes keeps its "uiClass": the adopter makes an
// instance of that class (makeView).
//
// When the builder is done, the owner's outlets are set, then the connections, then every
// object made and finally the owner receive awakeFromNib when they answer it. Top-level
// objects that no outlet holds stay alive for the rest of the process.
class UI_EXPORT NibLoader
{
public:
    NibLoader(const QString &name, core::Object *owner);
    ~NibLoader();
    NibLoader(const NibLoader &) = delete;
    NibLoader &operator=(const NibLoader &) = delete;

    [[nodiscard]] const QString &name() const;
    [[nodiscard]] core::Object *owner() const;

    // An object the builder made, with the name the file's connections may use.
    void addObject(const core::Id &object, const QString &name = {});
    // Sets the owner's outlet through its registered setter ("set<Outlet>:"); NO and a log
    // line when the owner has none.
    bool setOutlet(const QString &outlet, const core::Id &object);
    // "owner", or an object of the file with that name; nil for "firstResponder", the
    // empty name and unknown names.
    [[nodiscard]] core::Id objectNamed(const QString &name) const;

    // Makes the objects of a widget tree that uic built (see above); answers its window.
    core::Ref<Window> adoptDesignerWidget(QWidget *root);
    // Makes views of the container's child widgets, as subviews of the view (adopters of
    // container widgets call it for their pages).
    void adoptChildWidgets(QWidget *container, View *view);
    // The view an adopter makes of a widget: an instance of the class its "uiClass" names,
    // which must be the given class or one of its subclasses, else of the given class.
    [[nodiscard]] core::Ref<View> makeView(QWidget *widget, core::Class *viewClass);

    // Outlets, connections, awakeFromNib; loadNibNamed calls it after the builder.
    void finish();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

using NibBuilder = std::function<void(NibLoader &loader)>;
// Builds the widget tree of a Designer file (designerWidgets<Form> below).
using DesignerWidgets = QWidget *(*)();

class UI_EXPORT NibRegistry
{
public:
    // The owner class is the class of the owners the file is made for (empty: any).
    static void registerBuilder(const QString &name, const QString &ownerClass, NibBuilder builder);
    static void registerDesignerFile(const QString &name, const QString &ownerClass,
                                     DesignerWidgets widgets);
    [[nodiscard]] static bool hasBuilder(const QString &name);
    [[nodiscard]] static QStringList names();

    // Makes the view of a widget of a Qt class (or a subclass of it); nil leaves the widget
    // to the layer's plain view.
    using WidgetAdopter = std::function<core::Ref<View>(QWidget *widget, NibLoader &loader)>;
    static void registerWidgetAdopter(const QString &qtClassName, WidgetAdopter adopter);
    // Connects a dynamic property of the other layers for an object made from a widget.
    using PropertyHandler =
        std::function<void(const core::Id &object, const QVariant &value, NibLoader &loader)>;
    static void registerPropertyHandler(const QString &property, PropertyHandler handler);

    // What the registered interface files name and the process cannot resolve: owner
    // classes, classes named by "uiClass", outlets the owner class lacks, actions no class
    // of the target implements, connections to names the file lacks. One line each; empty
    // when everything resolves. Designer files are built to be read (a QApplication must
    // exist); C++ builders are code, only their owner class is checked.
    [[nodiscard]] static QStringList unresolvedNames();
};

// Registers an interface file when its library is loaded.
struct UI_EXPORT NibRegistrar
{
    NibRegistrar(const char *name, const char *ownerClass, NibBuilder builder);
    NibRegistrar(const char *name, const char *ownerClass, DesignerWidgets widgets);
};

namespace detail {
template <class F> struct SetupArgument;
template <class Form, class Widget> struct SetupArgument<void (Form::*)(Widget *)>
{
    using type = Widget;
};
} // namespace detail

// The widget tree of a form that uic compiled (class Ui::Name with setupUi), for
// NibRegistrar: `const ui::NibRegistrar connect("Connect", "ConnectController",
// &ui::designerWidgets<Ui::Connect>);`
template <class Form> QWidget *designerWidgets()
{
    using Root = typename detail::SetupArgument<decltype(&Form::setupUi)>::type;
    auto *root = new Root();
    Form form;
    form.setupUi(root);
    return root;
}

// Builds the interface file registered under the name for the owner; NO for an unknown
// name, which leaves the outlets as they were.
UI_EXPORT bool loadNibNamed(const QString &name, core::Object *owner);

} // namespace ui
