// Turns window pictures into the pixels the window draws (see
// platform/BakedImage.h), so that the window shows them at start without
// decoding one. Run by the build:
//
//   pellucor-bake-pictures [--pack] OUT_FOLDER PICTURE[=WxH]...
//
// writes OUT_FOLDER/NAME.px for each PICTURE named NAME.EXT, read as the window
// reads it; with =WxH only its top-left WxH pixels, for a picture the window
// draws unscaled and shows only part of. With --pack the pixels are packed.

#include "platform/BakedImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

bool bake(const QDir& out, const QString& argument, pellucor::BakedForm form)
{
    const qsizetype equals = argument.lastIndexOf(u'=');
    const QString source = equals < 0 ? argument : argument.left(equals);
    QImageReader reader(source);
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(source), qPrintable(reader.errorString()));
        return false;
    }
    if (equals >= 0) {
        const QStringList size = argument.mid(equals + 1).split(u'x');
        const int width = size.value(0).toInt();
        const int height = size.value(1).toInt();
        if (size.size() != 2 || width <= 0 || height <= 0 || width > picture.width() || height > picture.height()) {
            std::fprintf(stderr, "%s: no part of %s\n", qPrintable(source), qPrintable(argument.mid(equals + 1)));
            return false;
        }
        picture = picture.copy(0, 0, width, height);
    }
    QSaveFile file(out.filePath(QFileInfo(source).completeBaseName() + u".px"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(pellucor::bakedImageBytes(picture, form)) < 0
        || !file.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv); // for the picture format plugins
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool pack = arguments.value(0) == u"--pack"_s;
    if (pack)
        arguments.removeFirst();
    if (arguments.size() < 2) {
        std::fputs("usage: pellucor-bake-pictures [--pack] OUT_FOLDER PICTURE[=WxH]...\n", stderr);
        return 64;
    }
    const QDir out(arguments.first());
    if (!out.mkpath(u"."_s)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    for (const QString& argument : arguments.mid(1))
        if (!bake(out, argument, pack ? pellucor::BakedForm::Packed : pellucor::BakedForm::Pixels))
            return 1;
    return 0;
}
