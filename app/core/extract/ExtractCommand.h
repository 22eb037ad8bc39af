#pragma once

#include "extract/PageExtractor.h"

#include <QObject>
#include <QString>

namespace pellucor {

// 提取: checks the address in the address box, fetches that page, cuts it and
// has the window show what it holds, through its signals, in the order below.
// While the page is fetched the window keeps handling events.
class ExtractCommand : public QObject
{
    Q_OBJECT
public:
    explicit ExtractCommand(PageExtractor& extractor, QObject* parent = nullptr);

    // The click on 提取, or Enter, with the address box's text as typed.
    void run(const QString& addressText);

signals:
    void statusChanged(const QString& text); // for the status line
    void extractEnabledChanged(bool enabled); // 提取 itself: off while the page is fetched
    // The poster and the normal play icon come to the front and the player lets
    // its video go, before the page is fetched.
    void started();
    // The page was cut: its labels, poster and avatar are to be shown, and its
    // own video, if any, is the one to play, download and copy from now on.
    void pageCut(const pellucor::ExtractionOutcome& outcome);
    void ended(); // the play icon may start the new video

private:
    PageExtractor& m_extractor;
};

} // namespace pellucor
