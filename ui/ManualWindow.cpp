#include "ui/ManualWindow.h"

#include "ui/Texts.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The manual's pages name the program's version as @VERSION@; the browser fills it in as it
// loads them, so the version is set in one place (the build's project version).
class CManualBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource) {
            return resource;
        }
        QString html = resource.typeId() == QMetaType::QByteArray
                           ? QString::fromUtf8(resource.toByteArray())
                           : resource.toString();
        html.replace(QStringLiteral("@VERSION@"), QStringLiteral(MELVORA_VERSION));
        return html;
    }
};

} // namespace

CManualWindow::CManualWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_pBrowser(new CManualBrowser(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("manual"));
    setWindowTitle(Text(TextId::ManualCaption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pBrowser);
    m_pBrowser->setOpenLinks(true);
    // Links to the web open in the desktop's browser; the manual's own links stay here.
    m_pBrowser->setOpenExternalLinks(true);
    m_pBrowser->setSource(QUrl(Text(TextId::ManualFile)));
    resize(760, 620);
}

void CManualWindow::ShowSection(const QString& section) {
    // The browser scrolls to the anchor once the page is laid out.
    QUrl url(Text(TextId::ManualFile));
    url.setFragment(section.isEmpty() ? QStringLiteral("top") : section);
    m_pBrowser->setSource(url);
}

CManualWindow* ShowManual(QWidget* parent, const QString& section) {
    CManualWindow* window =
        parent ? parent->findChild<CManualWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window) {
        window = new CManualWindow(parent);
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->ShowSection(section);
    return window;
}
