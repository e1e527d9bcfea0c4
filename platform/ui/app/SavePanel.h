#pragma once

#include <platform/ui/UIExport.h>

#include "Panel.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// What the file panels' runs answer.
inline constexpr int OKButton = 1;
inline constexpr int CancelButton = 0;

// A panel that asks for a file name to save under, over a Qt file dialog of Qt's own kind
// (never the desktop's), run modally. With a required file type the chosen name always ends
// in that extension. Choosing an existing file asks in an alert whether to replace it.
class UI_EXPORT SavePanel : public Panel
{
    CORE_OBJECT(SavePanel)
public:
    SavePanel();
    ~SavePanel() override;
    // A new panel.
    static core::Ref<SavePanel> savePanel();

    void setPrompt(const QString &prompt);
    [[nodiscard]] QString prompt() const;
    // An extension without the dot ("qytex"); empty for none.
    void setRequiredFileType(const QString &type);
    [[nodiscard]] QString requiredFileType() const;

    // Runs the panel in the folder (the user's home when empty) with the name proposed;
    // OKButton or CancelButton.
    int runModalForDirectoryFile(const QString &directory, const QString &file);
    // The absolute path chosen by the last run that ended with OKButton; empty otherwise.
    [[nodiscard]] QString filename() const;
    [[nodiscard]] QString directory() const;

    // Ends the run in progress as the user would, with the paths chosen (OK) or cancelled;
    // for those who answer panels by program (the test harness).
    void chooseFilenames(const QStringList &paths);
    void cancel();

    [[nodiscard]] QWidget *dialogWidget() const;

    struct Parts;
    [[nodiscard]] Parts &parts() const { return *p; }

protected:
    // The chosen paths, each with the required extension.
    [[nodiscard]] QStringList chosenPaths() const;
    int runPanel(const QString &directory, const QString &file, const QStringList &types,
                 bool opening);

private:
    std::unique_ptr<Parts> p;
};

} // namespace ui
