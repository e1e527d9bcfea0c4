#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QStringList>

namespace ui {
class DraggingInfo;
class Pasteboard;
} // namespace ui

namespace panelore {

class FBTableView;

// Asked before a drag of the table's rows starts; NO refuses it.
class PANELORE_EXPORT FBTableViewDragHandlerProtocol
{
public:
    virtual ~FBTableViewDragHandlerProtocol();
    [[nodiscard]] virtual bool beginDragOperationInTableView(FBTableView *tableView) = 0;
};

// Takes what was dropped onto the table.
class PANELORE_EXPORT FBTableViewDropHandlerProtocol
{
public:
    virtual ~FBTableViewDropHandlerProtocol();
    virtual void concludeDragOperationTableView(ui::DraggingInfo *info, FBTableView *tableView) = 0;
};

// The further questions an FBTableView asks its delegate, found on it when it implements
// this interface; the defaults answer as a delegate without them.
class PANELORE_EXPORT FBTableViewDelegateQuestions
{
public:
    FBTableViewDelegateQuestions() = default;
    FBTableViewDelegateQuestions(const FBTableViewDelegateQuestions &) = default;
    FBTableViewDelegateQuestions &operator=(const FBTableViewDelegateQuestions &) = default;
    virtual ~FBTableViewDelegateQuestions();
    // Whether the delegate answers isDeleteEnabled and delete:.
    [[nodiscard]] virtual bool answersDeletion() const { return false; }
    [[nodiscard]] virtual bool isDeleteEnabled() { return false; }
    virtual void delete_(const core::Id &) {}
    // The types the rows are dragged as; none drags nothing.
    [[nodiscard]] virtual QStringList pboardTypes() const { return {}; }
    virtual void pasteboardProvideDataForType(ui::Pasteboard *, const QString &) {}
};

} // namespace panelore
