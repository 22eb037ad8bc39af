/*
 * Loads a skin file as the application's style sheet, keeps its text, and later re-applies it with
 * each #rrggbb colour shifted in hue, saturation and value. An adjustment works only after a
 * successful attach, and each one starts again from the kept text.
 */
#include "platform/SkinH.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace SkinH {

namespace {

QString g_styleSheet;

int shifted(int component, int percent)
{
    // Scales by a percentage of the component itself: 200 at -50 gives 100, and 200 at +50 gives
    // 300, clamped to 255.
    return std::clamp(component + component * percent / 100, 0, 255);
}

} // namespace

QString adjustedStyleSheet(const QString& styleSheet, int hue, int saturation, int value)
{
    // The word boundary skips longer hex runs, so #aabbccdd is left as written.
    static const QRegularExpression colour(u"#([0-9a-fA-F]{6})\\b"_s);
    QString out;
    out.reserve(styleSheet.size());
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : colour.globalMatch(styleSheet)) {
        int h, s, v;
        QColor::fromString(m.captured(0)).getHsv(&h, &s, &v);
        // Greys report hue -1 and keep it. The double modulo wraps negative sums: 10 shifted by
        // -30 becomes 340.
        if (h >= 0)
            h = ((h + hue) % 360 + 360) % 360;
        const QColor adjusted = QColor::fromHsv(h, shifted(s, saturation), shifted(v, value));
        out += QStringView(styleSheet).mid(last, m.capturedStart() - last);
        out += adjusted.name(QColor::HexRgb);
        last = m.capturedEnd();
    }
    out += QStringView(styleSheet).mid(last);
    return out;
}

int SkinH_AttachEx(const QString& skinFile, const QString& key)
{
    // A skin that failed to attach is no skin: a later adjustment has nothing
    // to shift, rather than the skin attached before.
    g_styleSheet.clear();
    if (!key.isEmpty())
        return 2; // protected skins are not supported
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    g_styleSheet = QString::fromUtf8(file.readAll());
    qApp->setStyleSheet(g_styleSheet);
    return 0;
}

int SkinH_AdjustHSV(int hue, int saturation, int value)
{
    if (g_styleSheet.isEmpty())
        return 1;
    // Shifts never compound: each call starts from the unshifted sheet.
    qApp->setStyleSheet(adjustedStyleSheet(g_styleSheet, hue, saturation, value));
    return 0;
}

} // namespace SkinH
