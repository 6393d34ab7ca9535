// The manual: a window showing the manual bundled in the program (Qt resources under
// :/manual/<language>/) in a QTextBrowser, in the interface language. Links inside the manual
// move between its sections; the window can stay open beside the main window.
#pragma once

#include <QWidget>

class QTextBrowser;

class CManualWindow : public QWidget {
    Q_OBJECT
public:
    explicit CManualWindow(QWidget* parent);

    // Shows the section with the given anchor (empty: the beginning).
    void ShowSection(const QString& section);
    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    QTextBrowser* m_pBrowser;
};

// Opens the manual at a section (an anchor of the manual; empty: the beginning), or brings the
// open manual window forward and moves it there. The window belongs to parent: opened from a
// modal dialog it stays usable while that dialog is open, and closes with it.
CManualWindow* ShowManual(QWidget* parent, const QString& section = {});
