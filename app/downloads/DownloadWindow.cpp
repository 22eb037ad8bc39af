/*
 * Shows one DownloadJob in a small tool window of fixed size. The window holds the file name,
 * folder and source address, a progress bar, the amount received and the speed, a status line, and
 * buttons that change with the job's state. The window reparents the job and is deleted on close,
 * so the job goes with it. Before that, closeEvent cancels a running job or discards a failed
 * job's part file. stateChanged drives showState, which sets the title, status and buttons and
 * then redraws the numbers; progress signals and a one-second tick drive showProgress.
 */
#include "DownloadWindow.h"

#include "ByteSizes.h"
#include "DownloadJob.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// Pixel width of every elided label, so a long name cannot widen the window.
constexpr int TextWidth = 330;
// The bar counts thousandths of the total instead of bytes, because QProgressBar takes int values
// and a file's byte count may not fit.
constexpr int BarSteps = 1000;

// Names, addresses and reasons come from pages and servers: never markup.
QLabel* plainLabel(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A tooltip guesses whether its text is markup; one that would guess so gets
// it escaped, on one line as a plain tooltip has it.
QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // A name like "<b>x</b>" would otherwise show in bold; escaped, it shows its characters as
    // written.
    return u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s;
}

// A label for a long name, path or address: cut in the middle, whole in its
// tooltip, and as wide as the others so that every download window looks alike.
QLabel* elidedLabel(const QString& objectName, const QString& text, bool bold = false)
{
    auto* label = plainLabel(objectName);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->setFixedWidth(TextWidth);
    // Elided only after the font is set, so a bold name is measured at its bold width.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, TextWidth));
    label->setToolTip(plainToolTip(text));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// A tool window of the main window: window managers keep it above that window
// instead of letting a click there bury it.
DownloadWindow::DownloadWindow(DownloadJob* job, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_job(job)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // As a child of the window, the job is deleted when the window is deleted on close.
    job->setParent(this);
    // The labels and the open-folder path use the target path as it is now; the title in showState
    // reads it again at each state change.
    const QFileInfo target(job->targetPath());

    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(new QLabel(u"文件:"_s), 0, 0);
    m_name = elidedLabel(u"nameLabel"_s, target.fileName(), true);
    fields->addWidget(m_name, 0, 1);
    fields->addWidget(new QLabel(u"保存到:"_s), 1, 0);
    m_folder = elidedLabel(u"folderLabel"_s, QDir::toNativeSeparators(target.absolutePath()));
    fields->addWidget(m_folder, 1, 1);
    fields->addWidget(new QLabel(u"来源:"_s), 2, 0);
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

    m_status = plainLabel(u"statusLabel"_s);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_openFolder = new QPushButton(u"打开文件夹"_s);
    m_retry = new QPushButton(u"重试"_s);
    m_cancel = new QPushButton(u"取消"_s);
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
    // The window takes the layout's size hint and cannot be resized; wrapped status text makes it
    // taller.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_openFolder, &QPushButton::clicked, this, [path = target.absolutePath()] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    // start() after a failure carries on from the part file when the server allows it.
    connect(m_retry, &QPushButton::clicked, job, &DownloadJob::start);
    // Cancel only closes the window; closeEvent decides what becomes of the job.
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(job, &DownloadJob::progress, this, &DownloadWindow::showProgress);
    connect(job, &DownloadJob::stateChanged, this, &DownloadWindow::showState);
    // Redraws speed and amount once a second even when no progress signal arrives.
    connect(&m_tick, &QTimer::timeout, this, &DownloadWindow::showProgress);
    m_tick.setInterval(1000);
    // Sets up the view for the job's current state before any signal arrives.
    showState();
}

QString DownloadWindow::statusText() const
{
    return m_status->text();
}

void DownloadWindow::showProgress()
{
    const qint64 received = m_job->bytesReceived();
    const qint64 total = m_job->bytesTotal();
    const bool running = m_job->state() == DownloadJob::State::Running;
    const bool finished = m_job->state() == DownloadJob::State::Finished;
    // A range of 0 to 0 shows a busy bar, only while running with an unknown size.
    m_bar->setRange(0, total > 0 || !running ? BarSteps : 0); // 0 to 0: busy, the size is unknown
    // For example, 250 MB received of 1000 MB gives 250 of 1000 steps; the product is computed in
    // qint64. A finished job shows a full bar even when its size was unknown.
    m_bar->setValue(finished ? BarSteps : total > 0 ? int(received * BarSteps / total) : 0);
    if (total > 0) {
        m_amount->setText(
            u"已下载 %1 / %2 (%3%)"_s.arg(formatBytes(received), formatBytes(total)).arg(received * 100 / total));
    } else {
        m_amount->setText(u"已下载 %1"_s.arg(formatBytes(received)));
    }
    m_speed->setText(running ? u"速度 %1"_s.arg(formatSpeed(m_job->bytesPerSecond())) : QString());
}

void DownloadWindow::showState()
{
    const QString name = QFileInfo(m_job->targetPath()).fileName();
    const DownloadJob::State state = m_job->state();
    m_openFolder->setVisible(state == DownloadJob::State::Finished);
    m_retry->setVisible(state == DownloadJob::State::Failed);
    m_cancel->setText(state == DownloadJob::State::Finished ? u"关闭"_s : u"取消"_s);
    // Red text for a failure; every other state clears the style.
    m_status->setStyleSheet(state == DownloadJob::State::Failed ? u"color: #b00020;"_s : QString());
    switch (state) {
    // Idle shares the running view, so the tick starts before the job begins.
    case DownloadJob::State::Idle:
    case DownloadJob::State::Running:
        setWindowTitle(u"正在下载 - "_s + name);
        m_status->setText(u"正在下载…"_s);
        m_tick.start();
        break;
    case DownloadJob::State::Finished:
        setWindowTitle(u"下载完成 - "_s + name);
        m_status->setText(u"下载完成"_s); // the name and the folder are shown above
        m_tick.stop();
        break;
    case DownloadJob::State::Failed:
        setWindowTitle(u"下载失败 - "_s + name);
        m_status->setText(u"下载失败: "_s + m_job->errorString());
        // Puts focus on Retry so that Enter retries.
        m_retry->setFocus();
        m_tick.stop();
        break;
    case DownloadJob::State::Cancelled:
        setWindowTitle(u"已取消 - "_s + name);
        m_status->setText(u"已取消"_s);
        m_tick.stop();
        break;
    }
    showProgress();
}

void DownloadWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, just as the Cancel button does.
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DownloadWindow::closeEvent(QCloseEvent* event)
{
    // A running job is cancelled and its part file removed. Otherwise discardPartial removes the
    // part file only after a failure, so a finished file stays.
    if (m_job->state() == DownloadJob::State::Running)
        m_job->cancel();
    else
        m_job->discardPartial();
    // The close is always accepted, so the window and its job are deleted.
    event->accept();
}

} // namespace pellucor
