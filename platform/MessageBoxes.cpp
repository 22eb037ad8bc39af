#include "platform/MessageBoxes.h"

#include <QGridLayout>
#include <QSpacerItem>
#include <QTextBoundaryFinder>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// A title bar's icon and its three buttons, with the gaps between them.
constexpr int TitleBarControls = 128;

// Longer than any word of a sentence, shorter than a box is wide.
constexpr qsizetype LongestWord = 30;

// `text` with a zero-width space between the characters of each word longer
// than LongestWord. A box breaks its lines only between words, and runs a word
// wider than itself (an address, a server's answer with no blank in it) off
// its edge; there a line may now break anywhere, and nothing else shows.
QString breakableWords(const QString& text)
{
    QString out;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = lines.toNextBoundary();
        if (to < 0)
            to = text.size();
        const QString word = text.sliced(from, to - from);
        if (word.size() <= LongestWord) {
            out += word;
        } else {
            // Between whole characters: never inside a surrogate pair or
            // before a combining mark.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
            qsizetype at = 0;
            for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
                if (at > 0)
                    out += QChar(0x200B);
                out += QStringView(word).sliced(at, next - at);
                at = next;
            }
        }
        from = to;
    }
    return out;
}

} // namespace

void fitToTitle(QMessageBox& box)
{
    // Title bars commonly draw the title in a bold face of about the window's size.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarControls;
    // The box sizes itself to its layout whenever it is shown, so the width
    // goes into the layout, as a row of its own.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(),
                  0,
                  1,
                  grid->columnCount());
}

QMessageBox::StandardButton QtMessageBoxes::show(QWidget* parent,
                                                 const QString& text,
                                                 const QString& title,
                                                 QMessageBox::Icon icon,
                                                 QMessageBox::StandardButtons buttons)
{
    // Texts break lines with CR alone or CR LF; a label only breaks on LF.
    QString shown = text;
    shown.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    QMessageBox box(icon, title, breakableWords(shown), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    fitToTitle(box);
    const int answer = box.exec();
    // A box ended without one of its buttons answers with none, not with the
    // dialog's result code. Closing it presses Qt's escape button: Cancel, else
    // No, else a lone OK.
    return buttons.testFlag(static_cast<QMessageBox::StandardButton>(answer))
        ? static_cast<QMessageBox::StandardButton>(answer)
        : QMessageBox::NoButton;
}

} // namespace pellucor
