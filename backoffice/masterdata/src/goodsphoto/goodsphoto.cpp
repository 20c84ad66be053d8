/*
 * Keeps one JPEG picture per goods and colour, and drives the window that shows, replaces, clears
 * and exports it. IniForm first inserts the missing JBGoodsPhoto rows, because the later writes
 * are plain updates that need a row to hit. A chosen file passes through PictureFileAsJpeg and
 * StorePictureFile to setRowPicture, which writes the database and then the grid row; deleting
 * takes the same last step with empty bytes. The dataset's current row is the shared state:
 * currentKeys reads it before a button acts, and dtsReportAfterScroll redraws the panel from it.
 */
#include "goodsphoto/goodsphoto.h"

#include "common/areas.h"
#include "setwarn/setwarn.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/platform/connection.h"
#include "tavro/core/printing.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace tavro::masterdata {

// Can run at every opening, as pairs that already have a row are left alone: a goods whose group
// holds three colours and which has one row gets two more. The inner joins skip a goods without a
// colour group.
int CompleteGoodsPhotos(Connection &conn)
{
    // NOT EXISTS against the rows themselves: a row whose goods or colour was deleted matches no
    // pair and so cannot hold back the others.
    return conn.exec(QStringLiteral(
        "INSERT INTO JBGoodsPhoto (GoodsNo, ColorNo, Picture) "
        "SELECT a.GoodsNo, c.ColorNo, NULL FROM JBGoods a "
        "JOIN JBCGroupDetail b ON a.CGroupNo = b.CGroupNo "
        "JOIN JBColor c ON b.ColorNo = c.ColorNo "
        "WHERE NOT EXISTS (SELECT 1 FROM JBGoodsPhoto p WHERE p.GoodsNo = a.GoodsNo AND p.ColorNo = c.ColorNo)"));
}

QByteArray PictureFileAsJpeg(const QString &fileName)
{
    QImageReader reader(fileName);
    // Applies the rotation noted in a photo's metadata to the pixels, so the re-encoded JPEG
    // stands upright without that note.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The encoding can fail as well as the reading; both give empty bytes, which StorePictureFile
    // reports as an unreadable file.
    if (!image.save(&buffer, "JPG"))
        return {};
    return bytes;
}

} // namespace tavro::masterdata

namespace tavro::masterdata {

namespace {

const QString kPictureFilter = QStringLiteral(
    "All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");

// The caption holds Chinese text in a narrow literal and so is decoded as UTF-8; the object name
// is plain ASCII.
QAbstractButton *pictureButton(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TfrmGoodsPhoto::TfrmGoodsPhoto(const core::FormCreateArgs &args) : TfrmRootReport(args)
{
    setWindowTitle(QStringLiteral("服装图片管理"));
    setMDataSQL(QStringLiteral("SQLGoodsPhoto"));
    using core::ConditionTag::TextContains;
    // The prefixes b and c in the conditions are table aliases and must match those of the query
    // named above.
    AddEditBox(QStringLiteral("suiEdtGoodsCode"), QStringLiteral("b.GoodsCode"), TextContains, QStringLiteral("商品编号"));
    AddEditBox(QStringLiteral("suiEdtGoodsName"), QStringLiteral("b.GoodsName"), TextContains, QStringLiteral("商品名称"));
    AddEditBox(QStringLiteral("suiEdtColorCode"), QStringLiteral("c.ColorCode"), TextContains, QStringLiteral("颜色编号"));
    AddEditBox(QStringLiteral("suiEdtColorName"), QStringLiteral("c.ColorName"), TextContains, QStringLiteral("颜色名称"));

    // The picture panel beside the grid.
    auto *panel = new QWidget(pnlReport);
    panel->setObjectName(QStringLiteral("pnlPicture"));
    auto *v = new QVBoxLayout(panel);
    v->addWidget(new QLabel(QStringLiteral("图片："), panel));
    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(260, 300);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::StyledPanel);
    v->addWidget(Image1);
    auto *buttons = new QHBoxLayout;
    SpeedButton1 = pictureButton(panel, "SpeedButton1", "添加");
    SpeedButton2 = pictureButton(panel, "SpeedButton2", "删除");
    SpeedButton3 = pictureButton(panel, "SpeedButton3", "另存为");
    for (QAbstractButton *b : {SpeedButton1, SpeedButton2, SpeedButton3})
        buttons->addWidget(b);
    v->addLayout(buttons);
    v->addStretch(1);
    if (auto *layout = qobject_cast<QBoxLayout *>(pnlReport->layout())) {
        // The grid leaves its old place before it joins the new row beside the panel. In that row
        // the grid alone has a stretch factor, so extra width goes to it and not to the picture.
        layout->removeWidget(dbgReport);
        auto *row = new QHBoxLayout;
        row->addWidget(dbgReport, 1);
        row->addWidget(panel);
        layout->insertLayout(0, row, 1);
    }
    connect(SpeedButton1, &QAbstractButton::clicked, this, [this] { RunGuarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QAbstractButton::clicked, this, [this] { RunGuarded([this] { SpeedButton2Click(); }); });
    connect(SpeedButton3, &QAbstractButton::clicked, this, [this] { RunGuarded([this] { SpeedButton3Click(); }); });
    connect(dbgReport->model(), &DatasetModel::datasetCurrentChanged, this, [this] { dtsReportAfterScroll(); });
}

void TfrmGoodsPhoto::IniForm()
{
    CompleteGoodsPhotos(core::DMFM().PADOConnetion1);
    TfrmRootReport::IniForm();
}

void TfrmGoodsPhoto::dtsReportAfterOpen()
{
    TfrmRootReport::dtsReportAfterOpen();
    // Redraws at once for the new result, so an opening that finds no rows also clears the picture
    // of the previous one.
    dtsReportAfterScroll();
}

bool TfrmGoodsPhoto::currentKeys(QString &goodsNo, QString &colorNo) const
{
    // The field test comes first and covers a dataset that has not been opened yet. An empty
    // GoodsNo counts as no row, while an empty ColorNo is passed on as it is.
    if (!dtsReport.hasField(QStringLiteral("GoodsNo")) || dtsReport.isEmpty())
        return false;
    goodsNo = dtsReport.text(QStringLiteral("GoodsNo"));
    colorNo = dtsReport.text(QStringLiteral("ColorNo"));
    return !goodsNo.isEmpty();
}

void TfrmGoodsPhoto::dtsReportAfterScroll()
{
    QPixmap picture;
    if (dtsReport.hasField(QStringLiteral("Picture")) && !dtsReport.isEmpty()) {
        const QByteArray jpeg = dtsReport.value(QStringLiteral("Picture")).toByteArray();
        // Bytes that do not decode as JPEG leave the pixmap null, so the panel is cleared just as
        // for a row without a picture.
        if (!jpeg.isEmpty())
            picture.loadFromData(jpeg, "JPG");
    }
    if (picture.isNull())
        Image1->clear();
    else
        Image1->setPixmap(picture.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmGoodsPhoto::setRowPicture(const QByteArray &jpeg)
{
    QString goodsNo, colorNo;
    if (!currentKeys(goodsNo, colorNo))
        return;
    // The database is written before the grid row, so an update that throws leaves the row showing
    // the old picture. Empty bytes are bound as a null of byte array type, which stores NULL and
    // still tells the driver the column's type.
    core::DMFM().PADOConnetion1.exec(QStringLiteral("UPDATE JBGoodsPhoto SET Picture=? WHERE GoodsNo=? AND ColorNo=?"),
                                     Params{jpeg.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(jpeg), goodsNo, colorNo});
    // The row shows what was written, without a pending change of its own.
    dtsReport.setValue(QStringLiteral("Picture"), jpeg.isEmpty() ? QVariant() : QVariant(jpeg));
    dtsReport.post();
    dtsReport.mergeChanges();
    dtsReportAfterScroll();
}

bool TfrmGoodsPhoto::StorePictureFile(const QString &fileName)
{
    QString goodsNo, colorNo;
    if (!currentKeys(goodsNo, colorNo))
        return false;
    // The conversion is finished before anything is written, so an unreadable file leaves the
    // stored picture in place.
    const QByteArray jpeg = PictureFileAsJpeg(fileName);
    if (jpeg.isEmpty()) {
        ShowErrorBox(QStringLiteral("无法读取图片文件：") + fileName);
        return false;
    }
    setRowPicture(jpeg);
    return true;
}

void TfrmGoodsPhoto::SpeedButton1Click()
{
    QString goodsNo, colorNo;
    // Checked before the dialog, so nobody is asked for a file that has no row to go to;
    // StorePictureFile reads the keys again afterwards.
    if (!currentKeys(goodsNo, colorNo))
        return;
    const QString file = core::AskOpenFileName(this, QStringLiteral("打开图片"), kPictureFilter);
    if (!file.isEmpty())
        StorePictureFile(file);
}

void TfrmGoodsPhoto::SpeedButton2Click()
{
    QString goodsNo, colorNo;
    if (!currentKeys(goodsNo, colorNo))
        return;
    if (!AskBeforeLosing(QStringLiteral("确实要删除该图片吗？"), QStringLiteral("询问")))
        return;
    setRowPicture({});
}

void TfrmGoodsPhoto::SpeedButton3Click()
{
    QString goodsNo, colorNo;
    if (!currentKeys(goodsNo, colorNo))
        return;
    // The stored bytes go to the file as they are, without another lossy encoding. A row without a
    // picture ends here, before the dialog opens.
    const QByteArray jpeg = dtsReport.value(QStringLiteral("Picture")).toByteArray();
    if (jpeg.isEmpty())
        return;
    const QString file = AskSaveFileName(this, QStringLiteral("保存图片"), QStringLiteral("JPEG Image File (*.jpg)"));
    if (file.isEmpty())
        return;
    QFile out(file);
    // A short write counts as a failure too, so a full disk is reported in the same way as a file
    // that cannot be opened.
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
        ShowErrorBox(QStringLiteral("图片无法保存：") + file);
}

void RegisterPhotoAndWarnForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmGoodsPhoto>(registry, QStringLiteral("TfrmGoodsPhoto"));
    core::registerFormClass<TfrmSetWarn>(registry, QStringLiteral("TfrmSetWarn"));
}

} // namespace tavro::masterdata

#include "moc_goodsphoto.cpp"
