#include "tavro/pos/cardissue.h"
#include "tavro/pos/serverwrite.h"

#include "tavro/pos/posdata.h"
#include "tavro/services/figures.h"
#include "tavro/services/passwords.h"
#include "tavro/services/retail.h"

#include <tuple>

namespace tavro::pos {

QStringList CardSalesTypes()
{
    return {QStringLiteral("会员价消费"), QStringLiteral("累计积分折扣"), QStringLiteral("固定折扣"), QStringLiteral("积分兑换礼品")};
}

QStringList CardTypeNames()
{
    const Dataset types = DMFM().conServer.query(QStringLiteral("SELECT CardTypeName FROM JBCardType ORDER BY CardTypeName"));
    QStringList names;
    for (int r = 0; r < types.rowCount(); ++r)
        names << types.value(r, QStringLiteral("CardTypeName")).toString();
    return names;
}

QVariant CardTypeDiscount(const QString &typeName)
{
    return DMFM().conServer.scalar(QStringLiteral("SELECT Discount FROM JBCardType WHERE CardTypeName=?"), Params{typeName});
}

namespace {

// The server's part of an issue, in the one writer.
void issue(Dataset &card, const QString &password, const QString &duplicate);

} // namespace

void IssueCard(Dataset &card, const QString &password)
{
    if (!Till().blnNetMode)
        throw UserError(QStringLiteral("新增会员必须在连网下进行！"));
    // The card's discount is a percentage and its stored value money paid in, whoever issues it.
    const std::tuple<const char *, const char *, services::FigureRange> figures[] = {
        {"Discount", "折扣率", {0, 100, true}},
        {"Amount", "卡内金额", {0}},
    };
    for (const auto &[field, caption, range] : figures) {
        const QString f = QString::fromLatin1(field);
        if (!card.hasField(f) || card.isNull(f))
            continue;
        if (const QString fault = services::FigureRangeFault(QString::fromUtf8(caption), card.toDouble(f), range); !fault.isEmpty())
            throw UserError(fault);
    }
    const QString duplicate = QStringLiteral("保存失败，已存在相同编号");
    try {
        issue(card, password, duplicate);
    } catch (const UserError &e) {
        PassServerLoss(e.text(), kCardNotIssued);
        throw;
    }
}

namespace {

void issue(Dataset &card, const QString &password, const QString &duplicate)
{
    ServerWrite write;
    Connection &server = write.server();
    // Two tills issuing at once draw their internal numbers one after the other.
    server.lockKeyDraw(QStringLiteral("QTCards"));
    if (!server.query(QStringLiteral("SELECT CardNo FROM QTCards WHERE CardsCode=?"), Params{card.value(QStringLiteral("CardsCode"))}).isEmpty())
        throw UserError(duplicate);
    if (card.isNull(QStringLiteral("StopFlag")))
        card.setValue(QStringLiteral("StopFlag"), 0);
    card.setValue(QStringLiteral("DownLogNo"), services::NextDownLogNo(server, QStringLiteral("QTCards")));
    QString number;
    NextCodeInTable(QStringLiteral("QTCards"), QStringLiteral("CardNo"), 6, number);
    if (number.isEmpty())
        throw UserError(duplicate);
    card.setValue(QStringLiteral("CardNo"), number);
    card.setValue(QStringLiteral("Password"), services::HashCardPassword(password));
    // The value it is issued with stays on the card: no top-up explains it.
    if (card.hasField(QStringLiteral("SendAmount")))
        card.setValue(QStringLiteral("SendAmount"), card.isNull(QStringLiteral("Amount")) ? 0.0 : card.toDouble(QStringLiteral("Amount")));
    card.post();
    // Fields left empty take the table's defaults (the sales figures start at 0).
    QStringList given;
    for (const QString &f : card.fieldNames()) {
        if (!card.isNull(f))
            given << f;
    }
    ExecInsertForAllRows(server, BuildInsertSQL(server, QStringLiteral("QTCards"), given), card);
    write.commit();
}

} // namespace

} // namespace tavro::pos
