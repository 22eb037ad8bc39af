#include "downloadwindows/DownloadWindow.h"

#include "downloads/ByteSizes.h"
#include "downloads/DownloadJob.h"
#include "text/TextCut.h"
#include "words/FailureText.h"
#include "words/Words.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

constexpr int TextWidth = 330;
constexpr int BarSteps = 1000;
constexpr int StatusLines = 2;

// Names, addresses and reasons come from pages and servers: never markup.
QLabel* plainLabel(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A tooltip guesses whether its text is markup; one that would guess so gets
// it escaped, on one line as a plain tooltip has it. It holds the first
// LongestLaidOut characters.
QString plainToolTip(const QString& text)
{
    const QString shown = shortened(text, LongestLaidOut);
    if (!Qt::mightBeRichText(shown))
        return shown;
    return u"<p style='white-space:pre'>"_s + shown.toHtmlEscaped() + u"</p>"_s;
}

// A label for a long name, path or address: cut in the middle, whole (up to a
// point) in its tooltip, and as wide as the others so that every download
// window looks alike.
QLabel* elidedLabel(const QString& objectName, const QString& text, bool bold = false)
{
    auto* label = plainLabel(objectName);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->setFixedWidth(TextWidth);
    label->setText(label->fontMetrics().elidedText(endsOf(text, LongestLaidOut), Qt::ElideMiddle, TextWidth));
    label->setToolTip(plainToolTip(text));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// `text` in at most `lines` lines of `width`, the last one cut short with an
// ellipsis; line breaks and tabs in it count as spaces.
QString elidedToLines(const QString& text, const QFont& font, int width, int lines)
{
    QString shown = shortened(text, LongestLaidOut);
    for (QChar& c : shown) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    QTextLayout layout(shown, font);
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    QStringList kept;
    qsizetype at = 0;
    layout.beginLayout();
    for (int i = 0; i < lines - 1 && at < shown.size(); ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        kept.append(shown.mid(at, line.textLength()).trimmed());
        at += line.textLength();
    }
    layout.endLayout();
    if (at < shown.size())
        kept.append(QFontMetrics(font).elidedText(shown.mid(at).trimmed(), Qt::ElideRight, width));
    return kept.join(u'\n');
}

} // namespace

// A tool window of the main window: window managers keep it above that window
// instead of letting a click there bury it.
DownloadWindow::DownloadWindow(DownloadJob* job, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_job(job)
{
    setAttribute(Qt::WA_DeleteOnClose);
    const QFileInfo target(job->targetPath());

    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(new QLabel(words::FileLabel), 0, 0);
    m_name = elidedLabel(u"nameLabel"_s, target.fileName(), true);
    fields->addWidget(m_name, 0, 1);
    fields->addWidget(new QLabel(words::FolderLabel), 1, 0);
    m_folder = elidedLabel(u"folderLabel"_s, QDir::toNativeSeparators(target.absolutePath()));
    fields->addWidget(m_folder, 1, 1);
    fields->addWidget(new QLabel(words::SourceLabel), 2, 0);
    m_source = elidedLabel(u"sourceLabel"_s, job->address());
    fields->addWidget(m_source, 2, 1);

    m_bar = new QProgressBar;
    m_bar->setTextVisible(false);
    m_amount = plainLabel(u"amountLabel"_s);
    m_speed = plainLabel(u"speedLabel"_s);
    m_speed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(m_amount, 1);
    numbers->addWidget(m_speed);

    // A server's reason can be any length: the status keeps its two lines,
    // and says the rest in its tooltip.
    m_status = plainLabel(u"statusLabel"_s);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_openFolder = new QPushButton(words::OpenFolder);
    m_retry = new QPushButton(words::Retry);
    m_cancel = new QPushButton(words::Cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_openFolder);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(4);
    layout->addWidget(m_bar);
    layout->addLayout(numbers);
    layout->addWidget(m_status);
    layout->addStretch(1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // As wide as the fields above, which the window is laid out by, and as
    // tall as its lines of Chinese, which comes in a fallback font with taller
    // lines than the label's own font has.
    const int statusWidth = fields->sizeHint().width();
    const QString chineseLines = QStringList(StatusLines, words::Downloading).join(u'\n');
    m_status->setFixedSize(
        statusWidth,
        m_status->fontMetrics().boundingRect(QRect(0, 0, statusWidth, 0), Qt::AlignLeft, chineseLines).height());

    connect(m_openFolder, &QPushButton::clicked, this, [path = target.absolutePath()] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    connect(m_retry, &QPushButton::clicked, job, &DownloadJob::start);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(job, &DownloadJob::progress, this, &DownloadWindow::showProgress);
    // A retry runs again; how it ends the service says.
    connect(job, &DownloadJob::stateChanged, this, [this](DownloadJob::State state) {
        if (state == DownloadJob::State::Running)
            showRunning();
    });
    connect(job, &DownloadJob::retrying, this, [this](int attempt) {
        m_retriedAt = m_job ? m_job->bytesReceived() : 0;
        setStatus(words::ConnectionRetry.arg(attempt));
    });
    connect(&m_tick, &QTimer::timeout, this, &DownloadWindow::showProgress);
    m_tick.setInterval(1000);
    showRunning();
}

// A window gone unclosed (with its parent) is done with its job all the
// same; the job it lets go says no more to it, nor is it told how it ended.
DownloadWindow::~DownloadWindow()
{
    if (!m_job)
        return;
    DownloadJob* job = m_job;
    job->disconnect(this);
    m_job = nullptr;
    emit doneWith(job);
}

QString DownloadWindow::statusText() const
{
    return m_status->text();
}

QRect DownloadWindow::statusAndButtons() const
{
    const QRect frame = frameGeometry();
    return QRect(QPoint(frame.left(), m_status->mapToGlobal(QPoint(0, 0)).y()), frame.bottomRight());
}

void DownloadWindow::setStatus(const QString& text)
{
    m_status->setText(elidedToLines(text, m_status->font(), m_status->width(), StatusLines));
    m_status->setToolTip(m_status->text() == text ? QString() : plainToolTip(text));
}

void DownloadWindow::showProgress()
{
    if (!m_job)
        return;
    const qint64 received = m_job->bytesReceived();
    const qint64 total = m_job->bytesTotal();
    const bool running = m_job->state() == DownloadJob::State::Running;
    // Bytes come again after a retry: the download is under way once more.
    if (running && m_retriedAt >= 0 && received != m_retriedAt) {
        m_retriedAt = -1;
        setStatus(words::Downloading);
    }
    const bool finished = m_job->state() == DownloadJob::State::Finished;
    m_bar->setRange(0, total > 0 || !running ? BarSteps : 0); // 0 to 0: busy, the size is unknown
    m_bar->setValue(finished ? BarSteps : total > 0 ? int(received * BarSteps / total) : 0);
    if (total > 0) {
        m_amount->setText(
            words::AmountOfTotal.arg(formatBytes(received), formatBytes(total)).arg(received * 100 / total));
    } else {
        m_amount->setText(words::Amount.arg(formatBytes(received)));
    }
    m_speed->setText(running ? words::Speed.arg(formatSpeed(m_job->bytesPerSecond())) : QString());
}

void DownloadWindow::showRunning()
{
    if (!m_job)
        return;
    m_retriedAt = -1;
    m_openFolder->setVisible(false);
    m_retry->setVisible(false);
    m_cancel->setText(words::Cancel);
    m_status->setStyleSheet(QString());
    setWindowTitle(words::DownloadingTitle.arg(QFileInfo(m_job->targetPath()).fileName()));
    setStatus(words::Downloading);
    m_tick.start();
    showProgress();
}

void DownloadWindow::showEnding(const DownloadResult& result)
{
    if (!m_job)
        return;
    using Status = DownloadResult::Status;
    m_retriedAt = -1;
    m_tick.stop();
    const QString name = QFileInfo(m_job->targetPath()).fileName();
    m_openFolder->setVisible(result.status == Status::Saved);
    m_retry->setVisible(result.status == Status::Failed);
    m_cancel->setText(result.status == Status::Saved ? words::Close : words::Cancel);
    m_status->setStyleSheet(result.status == Status::Failed ? u"color: #b00020;"_s : QString());
    switch (result.status) {
    case Status::Saved:
        setWindowTitle(words::DoneTitle.arg(name));
        setStatus(words::Downloaded); // the name and the folder are shown above
        break;
    case Status::Failed:
        setWindowTitle(words::FailedTitle.arg(name));
        setStatus(words::DownloadFailed.arg(downloadFailureText(result.error)));
        m_retry->setFocus();
        break;
    case Status::Cancelled:
        setWindowTitle(words::CancelledTitle.arg(name));
        setStatus(words::Cancelled);
        break;
    }
    showProgress();
}

void DownloadWindow::keyPressEvent(QKeyEvent* event)
{
    if (!event->matches(QKeySequence::Cancel)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Escape is pressed to get a window out of the way, not to throw away a
    // transfer and its part file: that takes a yes.
    if (m_job && m_job->state() == DownloadJob::State::Running) {
        const QPointer<DownloadWindow> self(this);
        if (!m_askCancel || !m_askCancel() || !self || !m_job || m_job->state() != DownloadJob::State::Running)
            return;
    }
    close();
}

void DownloadWindow::closeEvent(QCloseEvent* event)
{
    if (m_job)
        emit doneWith(m_job);
    event->accept();
}

} // namespace pellucor
