// The extract command: check the address, fetch the page, cut it and show it.

#include "Form1.h"

#include "extract/Labels.h"
#include "extract/PageAddress.h"
#include "platform/AlphaImage.h"
#include "platform/MediaPlayer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

bool Form1::CheckPageAddress()
{
    const AddressVerdict verdict = checkPageAddressText(Text1->text(), m_services.addresses.photoPagePrefix());
    if (!verdict)
        setStatus(verdict.message);
    return verdict.accepted;
}

void Form1::on_Command1_clicked()
{
    if (!CheckPageAddress())
        return;
    Command1->setEnabled(false);
    setStatus(u"正在提取视频,请稍等..."_s);

    aicAlphaImage1->show();
    Image1->show();
    W1->setUrl(QString());
    W1->setVisible(false);

    const FetchResult fetched = GetBody(Text1->text());
    if (!fetched.ok) {
        // Nothing is cut: what the previous page gave stays on show, and the
        // status line says the extraction failed rather than that it is done.
        Command1->setEnabled(true);
        intPlaying = 0;
        setStatus(extractionFailedStatus(fetched.failure));
        return;
    }
    strData.setText(PageRecord::PageText, fetched.text);

    if (!strData.isEmpty(PageRecord::PageText)) {
        ParseBody(strData);
        const LabelTexts labels = labelTextsFor(strData);
        setCaption(Label3, labels.date);
        setCaption(Label1, labels.author);
        setCaption(Label2, labels.description);
        const QImage poster = LoadPicture(strData.text(PageRecord::PosterAddress));
        Image1->setPixmap(QPixmap::fromImage(poster));
        DownloadAvatar(strData.text(PageRecord::AvatarAddress));
    }

    Command1->setEnabled(true);
    intPlaying = 0;
    setStatus(extractionDoneStatus());
}

} // namespace pellucor
