// The play-list dialog of continuous playback: a folder browser showing song files, and below it
// the play-list panel (the list and its buttons). Selecting a song file in the browser adds it;
// "add all" adds every song file of the folder shown. Opening a file is refused: the dialog
// closes only through the panel's OK and Cancel or the window's close box (a cancel).
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class CTransport;
class QCheckBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QListWidget;
class QModelIndex;

class CPlaylistDialog : public QDialog {
    Q_OBJECT
public:
    // Panel control ids.
    enum : int {
        IDC_PLAYLIST = 1079,
        IDC_ADD_ALL = 1080,
        IDC_REMOVE_ALL = 1081,
        IDC_REMOVE_ONE = 1082,
        IDC_RANDOM = 1083,
        IDC_MOVE_UP = 1084,
        IDC_MOVE_DOWN = 1085,
        IDC_PANEL_OK = 1086,
        IDC_PANEL_CANCEL = 1087,
    };

    // Answers the dialog instead of a person (tests): receives the initialised dialog and
    // returns its result, usually after clicking the panel's buttons.
    using ModalHook = std::function<int(CPlaylistDialog&)>;
    static ModalHook SetModalHook(ModalHook hook);

    // Edits the play list of the transport, which takes it on the panel's OK.
    CPlaylistDialog(QWidget* parent, CTransport& transport);

    // Initialises the panel from the accepted play list and runs the dialog.
    int DoModal();
    // The dialog was closed with the panel's own OK button (the list is the transport's now).
    bool Accepted() const { return m_bAccepted; }

    // The folder the browser shows.
    void SetFolder(const QString& folder);
    QString Folder() const;
    // The browser selected a file (full path): a song file not yet listed is added.
    void OnSelectionChanged(const QString& path);
    // A panel button (its control id).
    void OnPanelButton(int nId);

    QListWidget* List() const { return m_pList; }
    QListView* Browser() const { return m_pBrowser; }
    QWidget* Control(int nId) const;
    std::vector<std::string> Lines() const;

protected:
    // The Help key (F1) opens the manual at the play lists.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnActivated(const QModelIndex& index);

    CTransport& m_transport;
    bool m_bAccepted = false;
    QFileSystemModel* m_pModel = nullptr;
    QListView* m_pBrowser = nullptr;
    QLabel* m_pFolder = nullptr;
    QWidget* m_pPanel = nullptr;
    QListWidget* m_pList = nullptr;
    QCheckBox* m_pRandom = nullptr;
};
