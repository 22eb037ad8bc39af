/*
 * Builds and runs the main window's frame: the constructor registers the compiled-in pictures,
 * loads the background, fixes the window's size and title-bar buttons, creates the controls, wires
 * each control, timer, menu action and player signal to its handler, and then centres the window
 * on the primary screen. Message boxes, opening addresses, ending the program and page fetches all
 * go through the injected Services, so those helpers are one-line forwards. The event overrides
 * paint the background, turn Enter into a button click, and pass pointer moves and double clicks
 * to the matching handlers.
 */
#include "Form1.h"

#include "platform/AlphaImage.h"
#include "platform/Launcher.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramExit.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

// The pictures are compiled into this static library; nothing references them
// by symbol, so register them explicitly.
static void initAssets()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this call sits in a function
    // at file scope.
    Q_INIT_RESOURCE(assets);
}

namespace pellucor {

Form1::Form1(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    // The resources must be registered before the first ":/assets" path is opened; otherwise the
    // background and the icon below load as null.
    initAssets();
    m_background = QImage(u":/assets/background.jpg"_s);
    // The helpers below dereference these services with no null check, and the assertion only
    // stops debug builds; downloads is not among the pointers checked.
    Q_ASSERT(services.network && services.player && services.messageBoxes && services.launcher && services.programExit);
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Pellucor V1.0"_s);
    setWindowIcon(QIcon(u":/assets/pellucor.ico"_s));
    // With CustomizeWindowHint only the listed buttons appear, so there is no maximise button;
    // setFixedSize below also rules out resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // paintEvent draws the background at the origin without scaling, so this size in pixels is the
    // whole drawable area.
    setFixedSize(668, 546);
    // Tracking delivers mouseMoveEvent with no button held, so on_Form1_pointerMoved fires on
    // plain hover.
    setMouseTracking(true);
    QFont font = this->font();
    // The size is set in pixels rather than points, and setFont passes it on to the child controls
    // created next.
    font.setPixelSize(12);
    setFont(font);

    // createControls must run before connectHandlers, because every control pointer starts as
    // nullptr and connect needs the real objects.
    createControls();
    connectHandlers();

    // rect() already has its fixed size here, so the centre offset is exact; with no primary
    // screen the window keeps the position Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Form1::~Form1()
{
    // The player's view is ours while we live; the player itself is not.
    if (QWidget* view = W1->view())
        view->setParent(nullptr);
}

QString Form1::placeholderText()
{
    return u"请在此粘贴您要获取的快手视频页面地址"_s;
}

QString Form1::boxTitle()
{
    return u"Velmora系列软件"_s;
}

void Form1::connectHandlers()
{
    connect(Command1, &QPushButton::clicked, this, &Form1::on_Command1_clicked);
    connect(Command2, &QPushButton::clicked, this, &Form1::on_Command2_clicked);
    connect(Command3, &QPushButton::clicked, this, &Form1::on_Command3_clicked);
    connect(Command4, &QPushButton::clicked, this, &Form1::on_Command4_clicked);
    connect(Command5, &QPushButton::clicked, this, &Form1::on_Command5_clicked);
    connect(Command6, &QPushButton::clicked, this, &Form1::on_Command6_clicked);
    connect(Command7, &QPushButton::clicked, this, &Form1::on_Command7_clicked);
    connect(Timer1, &QTimer::timeout, this, &Form1::on_Timer1_timeout);
    connect(aicAlphaImage1, &AlphaImage::pointerOver, this, &Form1::on_aicAlphaImage1_pointerOver);
    connect(aicAlphaImage2, &AlphaImage::pointerLeave, this, &Form1::on_aicAlphaImage2_pointerLeave);
    connect(aicAlphaImage2, &AlphaImage::clicked, this, &Form1::on_aicAlphaImage2_clicked);
    connect(bf2, &QAction::triggered, this, &Form1::on_bf2_triggered);
    connect(zt, &QAction::triggered, this, &Form1::on_zt_triggered);
    connect(tz, &QAction::triggered, this, &Form1::on_tz_triggered);
    connect(yl, &QAction::triggered, this, &Form1::on_yl_triggered);
    connect(W1, &MediaPlayer::playStateChanged, this, &Form1::on_W1_playStateChanged);
    connect(W1, &MediaPlayer::failed, this, &Form1::on_W1_failed);
}

void Form1::setCaption(QLabel* label, const QString& text)
{
    // Captions size the label to the text, keeping its top-left corner.
    label->setText(text);
    label->adjustSize();
}

QMessageBox::StandardButton
Form1::ask(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    // Every box carries the same title; the result is whatever button the messageBoxes service
    // reports.
    return m_services.messageBoxes->show(this, text, boxTitle(), icon, buttons);
}

void Form1::launch(const QString& address)
{
    m_services.launcher->launch(address);
}

void Form1::endProgram()
{
    m_services.programExit->endNow();
}

FetchResult Form1::GetBody(const QString& URL)
{
    // The qualified name is needed: unqualified, the call would find this member function and
    // recurse, instead of the free fetch that takes the network manager and the page limits.
    return pellucor::GetBody(*m_services.network, URL, m_services.pageLimits);
}

void Form1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The white fill first means any area the background picture does not cover, or a picture that
    // failed to load, shows white.
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(QPoint(0, 0), m_background);
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    // Only Return and the keypad's Enter are handled here; every other key goes to the base class
    // unchanged.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Enter presses the focused button, or else the default button.
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isEnabled()) {
        focused->click();
    } else if (Command1->isDefault() && Command1->isEnabled()) {
        // Command1 is clicked only while it is the default button and enabled; otherwise Enter
        // does nothing.
        Command1->click();
    }
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    // childAt returns null only over the bare window, so moving over a child control does not
    // count as a window pointer move.
    if (!childAt(event->position().toPoint()))
        on_Form1_pointerMoved();
    QWidget::mouseMoveEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled box still passes pointer events to its filter; while locked it
    // must neither lose its placeholder nor take a pasted address.
    if (watched == Text1 && Text1->isEnabled()) {
        if (event->type() == QEvent::MouseMove)
            on_Text1_pointerMoved();
        else if (event->type() == QEvent::MouseButtonDblClick) {
            on_Text1_doubleClicked();
            // Returning true consumes the double click, so the line edit does not also apply its
            // own double-click handling.
            return true;
        }
    }
    // Every other event, and every event while Text1 is disabled, goes on to the base filter,
    // which does not stop it.
    return QWidget::eventFilter(watched, event);
}

} // namespace pellucor
