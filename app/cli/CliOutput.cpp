#include "cli/CliOutput.h"

#include "extract/PageExtractor.h"
#include "net/TextDecoding.h"
#include "process/StandardStreams.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// Qt writes half a surrogate pair as a "\ud800" escape, which strict JSON
// readers refuse; every text goes out in whole characters.
QJsonValue inWholeCharacters(const QJsonValue& value)
{
    if (value.isString())
        return withoutLoneSurrogates(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(inWholeCharacters(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(withoutLoneSurrogates(it.key()), inWholeCharacters(it.value()));
        return object;
    }
    return value;
}

} // namespace

QJsonObject outcomeLine(const QString& source, const ExtractionOutcome& outcome)
{
    QJsonObject line{{u"source"_s, source}};
    if (outcome.ending == ExtractionOutcome::Ending::Refused) {
        line.insert(u"refused"_s, outcome.status);
        return line;
    }
    line.insert(u"fetched"_s, outcome.pageCame());
    if (!outcome.pageCame())
        line.insert(u"error"_s, outcome.error);
    if (outcome.httpStatus > 0)
        line.insert(u"status"_s, outcome.httpStatus);
    line.insert(u"status_line"_s, outcome.status);
    const PageFields& f = outcome.fields;
    line.insert(u"author"_s, f.author);
    line.insert(u"description"_s, f.description);
    line.insert(u"date"_s, f.date);
    line.insert(u"avatar"_s, f.avatar);
    line.insert(u"poster"_s, f.poster);
    line.insert(u"video"_s, f.video);
    // "video" is the record's, which keeps an earlier page's video when this
    // page names none: a script needs to know which it is.
    line.insert(u"own_video"_s, outcome.gaveVideo);
    line.insert(u"labels"_s, QJsonArray{outcome.labels.author, outcome.labels.description, outcome.labels.date});
    return line;
}

void addRecord(QJsonObject& line, const PageRecord& strData)
{
    QJsonArray record;
    for (int slot = 0; slot <= PageRecord::VideoAddress; ++slot)
        record.append(strData.text(slot));
    line.insert(u"record"_s, record);
}

bool printLine(const QJsonObject& line)
{
    return writeFully(stdout, QJsonDocument(inWholeCharacters(line).toObject()).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace pellucor
