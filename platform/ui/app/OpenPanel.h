#pragma once

#include <platform/ui/UIExport.h>

#include "SavePanel.h"

namespace core {
class Array;
}

namespace ui {

// A panel that asks for existing files or folders to open. By default it chooses one file.
class UI_EXPORT OpenPanel : public SavePanel
{
    CORE_OBJECT(OpenPanel)
public:
    OpenPanel();
    ~OpenPanel() override;
    // A new panel.
    static core::Ref<OpenPanel> openPanel();

    void setCanChooseFiles(bool flag);
    [[nodiscard]] bool canChooseFiles() const;
    void setCanChooseDirectories(bool flag);
    [[nodiscard]] bool canChooseDirectories() const;
    void setAllowsMultipleSelection(bool flag);
    [[nodiscard]] bool allowsMultipleSelection() const;

    // Runs the panel in the folder with the name proposed, offering the files with one of
    // the extensions (all files when the list is empty); OKButton or CancelButton.
    int runModalForDirectoryFileTypes(const QString &directory, const QString &file,
                                      const QStringList &types);
    int runModalForTypes(const QStringList &types);
    // The absolute paths chosen by the last run that ended with OKButton (texts).
    [[nodiscard]] core::Ref<core::Array> filenames() const;
};

} // namespace ui
