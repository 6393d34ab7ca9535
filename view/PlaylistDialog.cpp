/*
 * Lets the user build a play list by browsing folders and picking song files, then hands the list
 * to the transport. The constructor lays out a file-system browser above a panel that is
 * positioned from a dialog-unit template. Browser selection and the panel buttons edit a
 * QListWidget, which is the only store of the list while the dialog is open; Lines() turns it back
 * into local-encoded paths whenever a step needs the list. DoModal() refills the list from the
 * transport before each run, and only the panel's OK passes the list back.
 */
#include "view/PlaylistDialog.h"

#include "playback/Playlist.h"
#include "playback/Transport.h"
#include "ui/DialogTemplate.h"
#include "ui/ManualWindow.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The play-list panel, in dialog units.
constexpr ControlSpec kPanelTemplate[] = {
    // The list's label: wide enough for its whole text in the interface font.
    {-1, CtlKind::Static, 7, 0, 100, 8},
    {CPlaylistDialog::IDC_ADD_ALL, CtlKind::PushButton, 228, 9, 50, 14, kStyleTabStop},
    {CPlaylistDialog::IDC_REMOVE_ALL, CtlKind::PushButton, 228, 25, 50, 14, kStyleTabStop},
    {CPlaylistDialog::IDC_REMOVE_ONE, CtlKind::PushButton, 228, 41, 50, 14, kStyleTabStop},
    {CPlaylistDialog::IDC_MOVE_UP, CtlKind::PushButton, 228, 57, 50, 14, kStyleTabStop},
    {CPlaylistDialog::IDC_MOVE_DOWN, CtlKind::PushButton, 228, 73, 50, 14, kStyleTabStop},
    {CPlaylistDialog::IDC_PANEL_OK, CtlKind::PushButton, 228, 97, 50, 14, kStyleTabStop},
    {CPlaylistDialog::IDC_PANEL_CANCEL, CtlKind::PushButton, 228, 113, 50, 14, kStyleTabStop},
    {CPlaylistDialog::IDC_RANDOM, CtlKind::CheckBox, 228, 131, 47, 10, kStyleTabStop},
};
constexpr QRect kListDlu(7, 9, 212, 132);
constexpr QSize kPanelDlu(299, 150);

// A function-local static, built on first use; while it holds no callable, DoModal() runs the real
// event loop.
CPlaylistDialog::ModalHook& ModalHookRef() {
    static CPlaylistDialog::ModalHook hook;
    return hook;
}

// Converts with the local 8-bit file-name encoding; QFile::decodeName turns these strings back
// into the text shown in the list.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

// Returns the hook it replaces, so a test can put the previous one back when it is done.
CPlaylistDialog::ModalHook CPlaylistDialog::SetModalHook(ModalHook hook) {
    ModalHook previous = std::move(ModalHookRef());
    ModalHookRef() = std::move(hook);
    return previous;
}

CPlaylistDialog::CPlaylistDialog(QWidget* parent, CTransport& transport)
    : QDialog(parent), m_transport(transport) {
    setWindowTitle(Text(TextId::PlaylistCaption));
    const QFont font = DialogFont();
    setFont(font);
    const QSize base = DialogBaseUnits(font);

    // The browser: the folder shown, a button to its parent, its subfolders and song files.
    m_pFolder = new QLabel(this);
    m_pFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* up = new QToolButton(this);
    up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    // cdUp fails at the root, and the shown folder then stays as it is.
    connect(up, &QToolButton::clicked, this, [this] {
        QDir dir(Folder());
        if (dir.cdUp()) {
            SetFolder(dir.absolutePath());
        }
    });
    m_pModel = new QFileSystemModel(this);
    // Folders stay visible whatever the name filters say, so the user can always navigate into
    // them.
    m_pModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    m_pModel->setNameFilters({QStringLiteral("*.mvr"), QStringLiteral("*.mvl"),
                              QStringLiteral("*.MVR"), QStringLiteral("*.MVL")});
    // Files that do not match the filters are hidden rather than shown greyed out.
    m_pModel->setNameFilterDisables(false);
    // The model watches from the file-system root so that any folder can be shown; SetFolder only
    // moves the view's root index.
    m_pModel->setRootPath(QDir::rootPath());
    m_pBrowser = new QListView(this);
    m_pBrowser->setModel(m_pModel);
    m_pBrowser->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pBrowser->setMinimumHeight(DialogUnitsToPixels(QRect(0, 0, 0, 110), base).height());
    // currentChanged also fires when the keyboard moves through the browser, so each file stepped
    // onto is offered to the list. Folders are ignored here and entered only through activation.
    connect(m_pBrowser->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid() && !m_pModel->isDir(index)) {
                    OnSelectionChanged(m_pModel->filePath(index));
                }
            });
    connect(m_pBrowser, &QListView::activated, this, &CPlaylistDialog::OnActivated);

    // The panel.
    m_pPanel = new QWidget(this);
    m_pPanel->setFixedSize(DialogUnitsToPixels(QRect(QPoint(0, 0), kPanelDlu), base).size());
    PlaceControls(m_pPanel, kPanelTemplate, font);
    m_pList = new QListWidget(m_pPanel);
    m_pList->setObjectName(QString::number(IDC_PLAYLIST));
    m_pList->setGeometry(DialogUnitsToPixels(kListDlu, base));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pRandom = qobject_cast<QCheckBox*>(Control(IDC_RANDOM));
    const struct {
        int nId;
        TextId text;
    } labels[] = {
        {-1, TextId::PlaylistLabel},
        {IDC_ADD_ALL, TextId::PlaylistAddAll},
        {IDC_REMOVE_ALL, TextId::PlaylistRemoveAll},
        {IDC_REMOVE_ONE, TextId::PlaylistRemoveOne},
        {IDC_MOVE_UP, TextId::PlaylistMoveUp},
        {IDC_MOVE_DOWN, TextId::PlaylistMoveDown},
        {IDC_PANEL_OK, TextId::PlaylistOk},
        {IDC_PANEL_CANCEL, TextId::PlaylistCancel},
        {IDC_RANDOM, TextId::PlaylistRandom},
    };
    for (const auto& l : labels) {
        QWidget* w = Control(l.nId);
        // QAbstractButton covers the push buttons and the check box, and the id -1 entry reaches
        // the list's static label. Only push buttons get a click handler; the check box is read at
        // OK.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->setText(Text(l.text));
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(Text(l.text));
        }
        if (auto* push = qobject_cast<QPushButton*>(w)) {
            // Without auto-default, no panel button becomes the default, so Enter in the browser
            // cannot press OK.
            push->setAutoDefault(false);
            connect(push, &QPushButton::clicked, this, [this, id = l.nId] { OnPanelButton(id); });
        }
    }

    // Texts of another language than the panel's layout was made for get the room they need.
    FitControlsToTexts(m_pPanel);
    auto* folderRow = new QHBoxLayout;
    auto* folderLabel = new QLabel(Text(TextId::PlaylistFolderLabel), this);
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(m_pFolder, 1);
    folderRow->addWidget(up);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folderRow);
    layout->addWidget(m_pBrowser, 1);
    layout->addWidget(m_pPanel, 0, Qt::AlignLeft);
    // The browser opens on the process's current directory.
    SetFolder(QDir::currentPath());
}

void CPlaylistDialog::keyPressEvent(QKeyEvent* event) {
    // Other keys go to QDialog, which turns Escape into reject() and so into a cancel.
    if (event->matches(QKeySequence::HelpContents)) {
        ShowManual(this, QStringLiteral("play-lists"));
        return;
    }
    QDialog::keyPressEvent(event);
}

QWidget* CPlaylistDialog::Control(int nId) const {
    return FindControl(m_pPanel, nId);
}

void CPlaylistDialog::SetFolder(const QString& folder) {
    // Relative paths are made absolute, so the label and the model index refer to the same folder.
    const QString path = QDir(folder).absolutePath();
    m_pFolder->setText(QDir::toNativeSeparators(path));
    m_pBrowser->setRootIndex(m_pModel->index(path));
}

QString CPlaylistDialog::Folder() const {
    // Read back from the view's root index, so the up button and "add all" act on the folder
    // actually shown.
    return m_pModel->filePath(m_pBrowser->rootIndex());
}

void CPlaylistDialog::OnActivated(const QModelIndex& index) {
    // Into a folder; opening a file is refused, the dialog stays open.
    if (index.isValid() && m_pModel->isDir(index)) {
        SetFolder(m_pModel->filePath(index));
    }
}

std::vector<std::string> CPlaylistDialog::Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < m_pList->count(); ++i) {
        lines.push_back(LocalPath(m_pList->item(i)->text()));
    }
    return lines;
}

void CPlaylistDialog::OnSelectionChanged(const QString& path) {
    std::vector<std::string> lines = Lines();
    // The lines are rebuilt from the widget on every call; AddPlaylistLine decides whether the
    // path is new.
    if (IsSongFileName(LocalPath(path)) && AddPlaylistLine(lines, LocalPath(path))) {
        m_pList->addItem(path);
    }
}

void CPlaylistDialog::OnPanelButton(int nId) {
    // currentRow() is -1 when no row is current, and the cases below check for that.
    const int nRow = m_pList->currentRow();
    switch (nId) {
    case IDC_ADD_ALL: {
        // One lines vector is built from the list and passed to every AddPlaylistLine call for the
        // folder's files.
        std::vector<std::string> lines = Lines();
        for (const std::string& strPath : SongFilesInFolder(LocalPath(Folder()))) {
            if (AddPlaylistLine(lines, strPath)) {
                m_pList->addItem(QFile::decodeName(strPath.c_str()));
            }
        }
        break;
    }
    case IDC_REMOVE_ALL:
        m_pList->clear();
        break;
    case IDC_REMOVE_ONE:
        if (nRow >= 0) {
            // takeItem gives up ownership, so the item has to be deleted here.
            delete m_pList->takeItem(nRow);
        }
        break;
    case IDC_MOVE_UP:
    case IDC_MOVE_DOWN: {
        const int nTo = nId == IDC_MOVE_UP ? nRow - 1 : nRow + 1;
        // Moves that would leave the list are refused. With rows A, B, C, moving row 0 up gives -1
        // and moving row 2 down gives 3, so neither happens.
        if (nRow >= 0 && nTo >= 0 && nTo < m_pList->count()) {
            m_pList->insertItem(nTo, m_pList->takeItem(nRow));
            // Keeping the moved item current lets repeated clicks keep moving it.
            m_pList->setCurrentRow(nTo);
        }
        break;
    }
    case IDC_PANEL_OK:
        // With an empty list nothing happens.
        if (m_pList->count() > 0) {
            m_transport.AcceptPlaylist(Lines(), m_pRandom->isChecked());
            // Set before reject(), so Accepted() already reports true when exec() or the hook
            // returns.
            m_bAccepted = true;
            reject(); // the dialog's own Cancel closes it
        }
        break;
    case IDC_PANEL_CANCEL:
        m_bAccepted = false;
        reject();
        break;
    default:
        break;
    }
}

int CPlaylistDialog::DoModal() {
    // Every run starts from the transport's accepted list and random flag, so edits from a
    // cancelled run are gone.
    m_pRandom->setChecked(m_transport.m_bRandomPlay != 0);
    m_pList->clear();
    for (const std::string& strPath : m_transport.m_aPlaylist) {
        m_pList->addItem(QFile::decodeName(strPath.c_str()));
    }
    m_bAccepted = false;
    // The hook receives the dialog already filled in, just as a person would see it.
    if (ModalHookRef()) {
        return ModalHookRef()(*this);
    }
    return exec();
}
