#pragma once

#include "store/datafolder.h"
#include "widgets/messagekind.h"

#include <QImage>
#include <QWidget>

#include <functional>

class Platform;
class RecordDatabase;
class QLabel;

// The first-run panel: the two imports, the tutorial link and "开始使用". The imports replace the new
// collection with the favorites folder's tree (ImportFavorites) or with the previous release's
// collection (ImportPreviousRelease); when one has succeeded the panel asks for the program's restart.
// A failed import changes nothing and says why on the notice line.
class WelcomePanel : public QWidget
{
    Q_OBJECT
public:
    // Picks a folder with a dialog of the given title; empty when cancelled. Tests replace it.
    using FolderPicker = std::function<QString(const QString &title)>;

    explicit WelcomePanel(QWidget *parent);

    void setNotice(const QString &text, MessageKind kind = MessageKind::Plain);
    QString notice() const;
    MessageKind noticeKind() const;
    // Where the imports find the favorites folder and which data folder they fill.
    void setImportContext(Platform *platform, const DataFolder &folder);
    void setFolderPicker(FolderPicker picker) { m_pickFolder = std::move(picker); }
    bool isImporting() const { return m_importing; }

    void ImportFavorites();
    void ImportPreviousRelease();
    // Stops a running import at its next step, changing nothing: the run is ending.
    void abandonImport() { m_abandoned = true; }

    // An icon of the previous release in its frame, rendered from the frame's widgets: the 44 x 44
    // frame with a 34 x 34 icon box, or the 26 x 26 one with a 24 x 24 box. A picture that does not
    // decode leaves the box empty.
    QImage frameIcon(const QByteArray &picture, int size);

Q_SIGNALS:
    void startRequested();
    void importFavoritesRequested();
    void importPreviousRequested();
    void tutorialRequested();
    // An import replaced the collection; the program restarts to load it.
    void restartRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *clickable(const char *name, const QString &text, const QRect &geometry);
    void buildImportCover();
    void showImportCover(bool shown);
    // Lets the cover repaint during a long import; false once the import should stop.
    bool importProgress(int done);
    void runImport(const std::function<bool(RecordDatabase &db, QString *error)> &import);
    void finishImport(bool imported, const QString &error);
    QString favoritesNotFound() const;

    QLabel *m_notice = nullptr;
    QLabel *m_start = nullptr;
    QLabel *m_importFavorites = nullptr;
    QLabel *m_importPrevious = nullptr;
    QLabel *m_tutorial = nullptr;
    QWidget *m_cover = nullptr;
    QLabel *m_coverText = nullptr;
    QLabel *m_largeFrame = nullptr;
    QLabel *m_largeIconBox = nullptr;
    QLabel *m_smallFrame = nullptr;
    QLabel *m_smallIconBox = nullptr;

    Platform *m_platform = nullptr;
    DataFolder m_folder;
    FolderPicker m_pickFolder;
    bool m_importing = false;
    bool m_abandoned = false;
};
