#include "tavro/services/figures.h"

#include "tavro/platform/usererror.h"

#include <QRegularExpression>

#include <cmath>

namespace tavro::services {

bool IsValidFigure(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxFigure;
}

QString FigureFault(const QString &caption, const QVariant &value, const QString &where)
{
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    double d = 0;
    QString shown;
    if (value.typeId() == QMetaType::QString) {
        shown = value.toString().trimmed();
        if (shown.isEmpty())
            return {};
        d = shown.toDouble(&ok);
    } else {
        d = value.toDouble(&ok);
        shown = QString::number(d, 'g', 15);
    }
    const QString head = where + QStringLiteral("“%1”的值“%2”").arg(caption, shown.left(40));
    if (!ok || !std::isfinite(d))
        return head + QStringLiteral("不是有效的数字！");
    if (!IsValidFigure(d))
        return head + QStringLiteral("超出了范围，不能超过%1！").arg(QString::number(kMaxFigure, 'f', 0));
    return {};
}

double ParseFigure(const QString &text, const QString &caption, const QString &where)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const QString fault = FigureFault(caption, t, where);
    if (!fault.isEmpty())
        throw UserError(fault);
    return t.toDouble();
}

QString TypedFigureFault(const QString &caption, const QString &text, double &value, const FigureRange &range)
{
    static const QRegularExpression plain(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    value = 0;
    if (t.isEmpty())
        return {};
    const QString head = QStringLiteral("“%1”的值“%2”").arg(caption, t.left(40));
    if (!plain.match(t).hasMatch())
        return head + QStringLiteral("不是有效的数字！");
    const QString fault = FigureFault(caption, t);
    if (!fault.isEmpty())
        return fault;
    const double v = t.toDouble();
    const auto shown = [](double bound) { return QString::number(bound, 'g', 15); };
    if (range.aboveMin ? v <= range.min : v < range.min)
        return head + (range.aboveMin ? QStringLiteral("必须大于%1！") : QStringLiteral("不能小于%1！")).arg(shown(range.min));
    if (v > range.max)
        return head + QStringLiteral("不能大于%1！").arg(shown(range.max));
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (range.decimals >= 0 && dot >= 0 && t.size() - dot - 1 > range.decimals)
        return head + QStringLiteral("最多只能有%1位小数！").arg(range.decimals);
    value = v;
    return {};
}

} // namespace tavro::services
