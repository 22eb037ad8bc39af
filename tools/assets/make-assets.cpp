// Draws every picture the window shows and writes them, with the resource file
// that lists them, into one folder. Each window picture comes twice: NAME.EXT
// in window pixels, and NAME@2x.EXT drawn by the same code at twice the pixels
// for screens that scale the window up, where Qt finds it by that name; edges
// and text then stay sharp instead of being blown up. A picture the window
// draws smaller than it is stored also comes at each size it is drawn
// (NAME.WxH.EXT), so that the window does not decode and scale the large one
// every time it starts. The output depends only on this code and the
// installed CJK font, so the committed set is regenerated with:
//
//   cmake --build build --target pellucor-make-assets
//   build/tools/assets/pellucor-make-assets app/window/shell/assets
//
// and committed as it comes out.

#include "assets/Drawings.h"
#include "assets/IconFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace pellucor::assets {
namespace {

// ---------------------------------------------------------------------------

class Output
{
public:
    explicit Output(const QDir& folder)
        : m_folder(folder)
    {
    }

    bool image(const QString& name, const QImage& image, const QByteArray& format, int quality = -1)
    {
        m_lastWritten.clear();
        QBuffer buffer(&m_lastWritten);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        // PNGs are stored unpremultiplied; converting first spares the writer
        // from guessing and keeps the file identical from run to run.
        const QImage stored = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32) : image;
        if (!writer.write(stored))
            return fail(name, writer.errorString());
        return bytes(name, m_lastWritten);
    }

    // A window picture at each device pixel ratio the window may have, named
    // as Qt looks for them: NAME@2x.EXT beside NAME.EXT. The program icon is
    // not one of them; its files carry their own sizes.
    //
    // A picture the window draws smaller than it is stored also comes ready at
    // each size it is drawn, in pixels (NAME.WxH.EXT, from NAME.EXT at 1x and
    // from NAME@2x.EXT at 2x), scaled the way the window would scale it: the
    // window then starts by decoding small files instead of large ones.
    bool scaled(const QString& name,
                const std::function<QImage(int)>& draw,
                const QByteArray& format,
                int quality = -1,
                const QList<QSize>& shownSizes = {})
    {
        const qsizetype dot = name.lastIndexOf(u'.');
        bool ok = true;
        for (int scale : {1, 2}) {
            const QString scaledName = scale == 1 ? name : name.left(dot) + u"@%1x"_s.arg(scale) + name.mid(dot);
            ok = ok && image(scaledName, draw(scale), format, quality);
            const QByteArray storedBytes = m_lastWritten;
            for (const QSize& shown : shownSizes) {
                const QSize pixels = shown * scale;
                const QString fittedName
                    = name.left(dot) + u".%1x%2"_s.arg(pixels.width()).arg(pixels.height()) + name.mid(dot);
                // Decoded from the stored bytes at that size, as the window
                // would decode them.
                QBuffer buffer;
                buffer.setData(storedBytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, format);
                reader.setScaledSize(pixels);
                const QImage fitted = reader.read();
                if (fitted.isNull())
                    return fail(fittedName, reader.errorString());
                ok = ok && image(fittedName, fitted, format, quality);
            }
        }
        return ok;
    }

    // A file of the program's resources, or, `bundled` false, one beside them
    // that only the tests read.
    bool bytes(const QString& name, const QByteArray& data, bool bundled = true)
    {
        QSaveFile file(m_folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return fail(name, file.errorString());
        if (!file.commit())
            return fail(name, file.errorString());
        (bundled ? m_bundled : m_beside).append(name);
        return true;
    }

    const QStringList& bundled() const { return m_bundled; }
    qsizetype count() const { return m_bundled.size() + m_beside.size(); }

private:
    static bool fail(const QString& name, const QString& why)
    {
        QTextStream(stderr) << "pellucor-make-assets: cannot write " << name << ": " << why << Qt::endl;
        return false;
    }

    QDir m_folder;
    QStringList m_bundled;
    QStringList m_beside;
    QByteArray m_lastWritten; // the bytes of the last picture written
};

QByteArray resourceFile(const QStringList& names)
{
    QString text = u"<!DOCTYPE RCC>\n<!-- Written by tools/assets/make-assets.cpp; regenerate instead of editing. -->\n"
                   u"<RCC version=\"1.0\">\n    <qresource prefix=\"/assets\">\n"_s;
    for (const QString& name : names)
        text += u"        <file>"_s + name + u"</file>\n"_s;
    text += u"    </qresource>\n</RCC>\n"_s;
    return text.toUtf8();
}

QString chineseFamily()
{
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    const QString preferred = u"Noto Sans CJK SC"_s;
    if (families.contains(preferred))
        return preferred;
    return families.isEmpty() ? QString() : families.first();
}

int run(const QString& folderPath)
{
    const QString family = chineseFamily();
    if (family.isEmpty()) {
        QTextStream(stderr)
            << "pellucor-make-assets: no font family with Simplified Chinese glyphs is available to Qt; "
               "the site's wordmark needs one (for example Noto Sans CJK SC from fonts-noto-cjk)"
            << Qt::endl;
        return 1;
    }
    QDir folder(folderPath);
    if (!folder.mkpath(u"."_s)) {
        QTextStream(stderr) << "pellucor-make-assets: cannot create " << folderPath << Qt::endl;
        return 1;
    }

    auto buttonPanel = [](int scale) { return frostedPanel(QSize(1417, 816), 32, scale); };
    auto logo = [&family](int scale) { return siteLogo(family, scale); };
    auto playNormal = [](int scale) { return playButton(QColor(10, 16, 18, 179), QColor(255, 255, 255, 255), scale); };
    auto playHover = [](int scale) { return playButton(QColor(10, 16, 18, 137), QColor(228, 228, 228, 186), scale); };
    auto emblem = [](int scale) { return emblemImage(QSize(380, 400), 340, scale); };

    Output out(folder);
    bool ok = out.scaled(u"background.jpg"_s, background, "jpeg", 92);
    ok = ok && out.bytes(u"pellucor.ico"_s, programIcon());
    for (int side : {16, 32, 48, 64, 128, 256})
        ok = ok && out.image(u"icon-%1.png"_s.arg(side), emblemImage(QSize(side, side), side), "png");
    // The sizes the window draws them at (aicAlphaImage6 and 7, 4, 1 and 2).
    ok = ok && out.scaled(u"header-band.png"_s, headerBand, "png", -1, {{756, 64}, {649, 55}});
    ok = ok && out.scaled(u"button-panel.png"_s, buttonPanel, "png", -1, {{238, 137}});
    ok = ok && out.scaled(u"site-logo.png"_s, logo, "png");
    ok = ok && out.scaled(u"play-normal.png"_s, playNormal, "png", -1, {{377, 397}});
    ok = ok && out.scaled(u"play-hover.png"_s, playHover, "png", -1, {{377, 397}});
    ok = ok && out.scaled(u"emblem.png"_s, emblem, "png");
    // The cursor the hand picture stands in for, for the tests to compare.
    ok = ok && out.bytes(u"hand.cur"_s, handCursor(), false);
    ok = ok && out.scaled(u"hand.png"_s, handImage, "png");
    ok = ok && out.bytes(u"assets.qrc"_s, resourceFile(out.bundled()), false);
    if (!ok)
        return 1;
    QTextStream(stdout) << "wrote " << out.count() << " files to " << folder.absolutePath() << Qt::endl;
    return 0;
}

} // namespace
} // namespace pellucor::assets

int main(int argc, char** argv)
{
    // Fonts need a GUI application but no screen; the offscreen platform also
    // keeps text rendering the same whether or not a display is around.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: pellucor-make-assets OUTPUT-FOLDER" << Qt::endl;
        return 2;
    }
    return pellucor::assets::run(args.at(1));
}
