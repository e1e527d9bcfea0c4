/*
 * Opens files, folders and programs for the user and supplies icons for file types. The methods
 * that open something check their paths first, then pass an absolute file URL or program to the
 * current opener, which is the desktop one until setOpener() replaces it. Icons go by type: a path
 * is reduced to its suffix or to the folder type, and the picture comes from the icon theme or,
 * failing that, is drawn here. The current opener and the icons already made are kept in
 * function-local statics for the life of the process.
 */
#include "Workspace.h"

#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Image.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QUrl>

#include <functional>

namespace ui {

CORE_DEFINE_CLASS(Workspace, core::Object, "Workspace")
{
    c.alias(QStringLiteral("NSWorkspace"));
}

WorkspaceOpener::~WorkspaceOpener() = default;

namespace {

// The drawn pictures below use coordinates laid out for 32 by 32, so another size here would not
// scale them.
constexpr int IconSize = 32;

// True means that the request was handed over or the program started, not that the program then
// succeeded. Exceptions from starting a task are logged and become false.
class DesktopOpener final : public WorkspaceOpener
{
public:
    bool openURL(const QUrl &url) override
    {
        // QDesktopServices needs a GUI application. The cast gives null with a plain
        // QCoreApplication or with none, and control goes on to the fallback.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
            QDesktopServices::openUrl(url))
            return true;
        // Qt opens nothing on the offscreen platform, which the job tools use; with a desktop
        // session the desktop's opener still can. Detached, its streams at the null device.
        if (!url.isLocalFile() || (qEnvironmentVariableIsEmpty("DISPLAY") &&
                                   qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
            return false;
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return false;
        try {
            auto task = core::make<core::Task>();
            task->setLaunchPath(opener);
            task->setArguments({url.toLocalFile()});
            const core::Id null(core::FileHandle::fileHandleWithNullDevice());
            task->setStandardInput(null);
            task->setStandardOutput(null);
            task->setStandardError(null);
            task->setStartsNewSession(true);
            task->launch();
            return true;
        } catch (const core::Exception &e) {
            core::Log::error(QStringLiteral("Cannot start %1: %2").arg(opener, e.reason()));
            return false;
        }
    }
    bool launchApplication(const QString &program, const QStringList &arguments) override
    {
        try {
            core::Task::launchedTaskWithLaunchPathArguments(program, arguments);
            return true;
        } catch (const core::Exception &e) {
            core::Log::error(QStringLiteral("Cannot start %1: %2").arg(program, e.reason()));
            return false;
        }
    }
};

// Returns a reference to the pointer so that setOpener() can assign through it. The pointer does
// not own its target, so a replacement must live as long as it is set.
WorkspaceOpener *&opener()
{
    static DesktopOpener desktop;
    static WorkspaceOpener *current = &desktop;
    return current;
}

// The library's own pictures, drawn once: a page with a folded corner, and a folder.
QImage picture(const std::function<void(QPainter &)> &draw)
{
    QImage image(IconSize, IconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialized pixels, and the drawing leaves parts of it untouched.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

QImage documentPicture()
{
    return picture([](QPainter &p) {
        // Coordinates end in .5 because a pen of width 1 reaches half a unit to each side: a line
        // at x = 6.5 fills exactly the pixel column from 6 to 7 and stays sharp under
        // antialiasing.
        const QPen outline(QColor(96, 96, 96), 1);
        QPainterPath page;
        page.moveTo(6.5, 2.5);
        page.lineTo(19.5, 2.5);
        page.lineTo(26.5, 9.5);
        page.lineTo(26.5, 29.5);
        page.lineTo(6.5, 29.5);
        page.closeSubpath();
        p.fillPath(page, Qt::white);
        p.strokePath(page, outline);
        QPainterPath corner;
        corner.moveTo(19.5, 2.5);
        corner.lineTo(19.5, 9.5);
        corner.lineTo(26.5, 9.5);
        p.strokePath(corner, outline);
        // Four lines of text, at y = 14, 17, 20 and 23.
        for (int y = 14; y <= 24; y += 3)
            p.fillRect(QRectF(10, y, 13, 1), QColor(176, 176, 176));
    });
}

QImage folderPicture()
{
    return picture([](QPainter &p) {
        // The tab is painted first, so the body, which starts at y = 9.5, covers its lower part
        // and only the top 3 units show.
        QPainterPath tab;
        tab.addRoundedRect(QRectF(3.5, 6.5, 11, 6), 1.5, 1.5);
        p.fillPath(tab, QColor(94, 147, 214));
        QPainterPath body;
        body.addRoundedRect(QRectF(2.5, 9.5, 27, 19), 2, 2);
        p.fillPath(body, QColor(126, 176, 235));
        p.strokePath(body, QPen(QColor(70, 120, 190), 1));
    });
}

core::Ref<Image> imageOf(const QImage &pixels)
{
    auto image = core::make<Image>();
    image->addRepresentation(BitmapImageRep::initWithQImage(pixels));
    return image;
}

// The theme's icon of the MIME type, when a theme can be asked (a GUI application).
QImage themeIcon(const QMimeType &type)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || !type.isValid())
        return {};
    // The type's own icon is preferred; its generic one is only the fallback. A null result tells
    // the caller to draw a picture instead.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        return {};
    return icon.pixmap(IconSize, IconSize).toImage();
}

} // namespace

Workspace *Workspace::sharedWorkspace()
{
    static core::Ref<Workspace> shared(new Workspace);
    return shared.get();
}

void Workspace::setOpener(WorkspaceOpener *replacement)
{
    // Initialized on the first call, before the assignment below, so it holds the built-in opener
    // however often replacements are set. Passing null brings that one back.
    static WorkspaceOpener *const desktop = opener();
    opener() = replacement ? replacement : desktop;
}

bool Workspace::openFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return opener()->openURL(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool Workspace::openTempFile(const QString &path)
{
    return openFile(path);
}

// A name without a slash is searched for in PATH; anything else must already be an absolute path,
// so "bin/tool" is refused. isFile() is needed as well because folders usually carry the execute
// bit too.
bool Workspace::openFileWithApplication(const QString &path, const QString &application)
{
    if (path.isEmpty() || !QFileInfo::exists(path) || application.isEmpty())
        return false;
    QString program = application;
    if (!application.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(application);
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return false;
    return opener()->launchApplication(info.absoluteFilePath(),
                                       {QFileInfo(path).absoluteFilePath()});
}

// Opens the folder that contains the path, without selecting the file in it: "/a/b.txt" opens
// "/a", even if b.txt does not exist. The root path counts only when the path is empty.
bool Workspace::selectFileInFileViewerRootedAtPath(const QString &path, const QString &rootPath)
{
    const QString folder = path.isEmpty() ? rootPath : QFileInfo(path).absolutePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    return opener()->openURL(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}

// Nothing to refresh here: icons are kept by type, not by path.
void Workspace::noteFileSystemChanged(const QString &) {}

core::Ref<Image> Workspace::iconForFileType(const QString &type)
{
    static QHash<QString, core::Ref<Image>> icons;
    // Lower case lets "PNG" and "png" share one entry. The folder constant is left as it is, so
    // that the comparison below still recognizes it.
    const QString key = type == FolderFileType ? type : type.toLower();
    auto it = icons.find(key);
    if (it != icons.end())
        return *it;
    static const QMimeDatabase mimes;
    // The made-up name "file.png" is matched by extension alone, so no such file has to exist.
    const QMimeType mime =
        key == FolderFileType
            ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
            : mimes.mimeTypeForFile(QStringLiteral("file.") + key, QMimeDatabase::MatchExtension);
    QImage pixels = themeIcon(mime);
    if (pixels.isNull())
        pixels =
            mime.name() == QLatin1String("inode/directory") ? folderPicture() : documentPicture();
    // The first result for a type is kept, drawn pictures included, and later calls get the same
    // image.
    return *icons.insert(key, imageOf(pixels));
}

core::Ref<Image> Workspace::iconForFile(const QString &path)
{
    const QFileInfo info(path);
    // Checked before the suffix, so a folder named "x.d" gets the folder icon. For files only the
    // part after the last dot counts: "a.tar.gz" is looked up as "gz".
    if (info.isDir())
        return iconForFileType(FolderFileType);
    return iconForFileType(info.suffix());
}

} // namespace ui
