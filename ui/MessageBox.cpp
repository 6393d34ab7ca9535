#include "ui/MessageBox.h"

#include "ui/Texts.h"

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
} // namespace

QString ElideForMessage(const QString& text) {
    // A path (or any word) longer than this is shown by its start and its end; a text longer
    // than kMaxText is cut. So a box always fits on the screen with its buttons.
    constexpr qsizetype kMaxWord = 100, kKeepHead = 45, kKeepTail = 50, kMaxText = 2000;
    const QChar ellipsis(0x2026);
    QString out;
    qsizetype start = 0;
    while (start < text.size() && out.size() < kMaxText) {
        qsizetype end = start;
        while (end < text.size() && !text[end].isSpace()) {
            ++end;
        }
        if (end - start > kMaxWord) {
            out += text.mid(start, kKeepHead) + ellipsis + text.mid(end - kKeepTail, kKeepTail);
        } else {
            out += text.mid(start, end - start);
        }
        // The white space after the word, as it is.
        start = end;
        while (start < text.size() && text[start].isSpace() && out.size() < kMaxText) {
            out += text[start++];
        }
    }
    if (start < text.size()) {
        out = out.left(kMaxText) + ellipsis;
    }
    return out;
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& fullText,
                                           QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) {
    const QString text = ElideForMessage(fullText);
    if (Hook()) {
        return Hook()({parent, text, icon, buttons});
    }
    QMessageBox box(icon, Text(TextId::MessageCaption), text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}
