#pragma once

// Goods photos: one picture (JPEG bytes) per goods and colour of the goods' colour group, kept in
// JBGoodsPhoto and managed by the window "服装图片管理".

#include "tavro/core/rootreport.h"

#include <QByteArray>
#include <QString>

class QLabel;

namespace tavro {
class Connection;
}

namespace tavro::masterdata {

// Adds an empty row for every goods and colour of its colour group that has none yet; returns the
// number of rows added. A row left behind by a deleted goods or colour blocks nothing.
int CompleteGoodsPhotos(Connection &conn);

// The image file as JPEG bytes (bitmaps and other readable formats are converted); empty when the
// file cannot be read as an image.
QByteArray PictureFileAsJpeg(const QString &fileName);

class TfrmGoodsPhoto : public core::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmGoodsPhoto(const core::FormCreateArgs &args);

    QLabel *Image1 = nullptr;              // the picture of the current row
    QAbstractButton *SpeedButton1 = nullptr;  // "添加"
    QAbstractButton *SpeedButton2 = nullptr;  // "删除"
    QAbstractButton *SpeedButton3 = nullptr;  // "另存为"

    // The current row's picture into the image (cleared when it has none).
    void dtsReportAfterScroll();
    // "添加": a picture file chosen in the open dialog, stored as JPEG for the current row.
    void SpeedButton1Click();
    // "删除": after confirmation the current row's picture is cleared; the row stays.
    void SpeedButton2Click();
    // "另存为": the current row's JPEG bytes written to the file chosen.
    void SpeedButton3Click();
    // Stores the JPEG of a file for the current row; false when the file is no readable image.
    bool StorePictureFile(const QString &fileName);

protected:
    // Completes the photo rows, then opens the report (after the rights gate, so an operator who
    // may not open the window writes nothing).
    void IniForm() override;
    void dtsReportAfterOpen() override;

private:
    // The current row's keys; false without a row.
    bool currentKeys(QString &goodsNo, QString &colorNo) const;
    void setRowPicture(const QByteArray &jpeg);
};

} // namespace tavro::masterdata
