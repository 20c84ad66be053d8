/*
 * Checks numeric input and words the refusal shown to the user, where an empty string means the
 * figure is acceptable. FigureFault tests for a finite number within kMaxFigure; ParseFigure turns
 * its message into a UserError, and boundsFault runs it before applying a field's own limits.
 * FigureRangeFault feeds boundsFault a number already held, TypedFigureFault a text still being
 * entered. No state is kept between calls.
 */
#include "tavro/services/figures.h"

#include "tavro/platform/usererror.h"

#include <QRegularExpression>

#include <cmath>

namespace tavro::services {

bool IsValidFigure(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxFigure;
}

double RoundQuantity(double quantity)
{
    return db::OnQuantityGrid(quantity);
}

QString FigureFault(const QString &caption, const QVariant &value, const QString &where)
{
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    double d = 0;
    QString shown;
    // Text is judged trimmed, and blank text passes like null, so a caller that requires a value
    // must test for that itself.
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

namespace {

// The figure range, then the field's bounds, of value shown as text.
QString boundsFault(const QString &caption, const QString &text, double value, const FigureRange &range)
{
    const QString fault = FigureFault(caption, text);
    if (!fault.isEmpty())
        return fault;
    const QString head = QStringLiteral("“%1”的值“%2”").arg(caption, text.left(40));
    const auto shown = [](double bound) { return QString::number(bound, 'g', 15); };
    // With aboveMin the minimum itself is refused: for min 0, a value of 0 fails, while without
    // the flag it passes.
    if (range.aboveMin ? value <= range.min : value < range.min)
        return head + (range.aboveMin ? QStringLiteral("必须大于%1！") : QStringLiteral("不能小于%1！")).arg(shown(range.min));
    if (value > range.max)
        return head + QStringLiteral("不能大于%1！").arg(shown(range.max));
    return {};
}

} // namespace

QString FigureRangeFault(const QString &caption, double value, const FigureRange &range)
{
    if (!std::isfinite(value))
        return FigureFault(caption, value);
    return boundsFault(caption, QString::number(value, 'g', 15), value, range);
}

QString TypedFigureFault(const QString &caption, const QString &text, double &value, const FigureRange &range)
{
    // Plain decimals only: "5." and ".5" match, "1e3" does not, although ParseFigure reads that as
    // 1000.
    static const QRegularExpression plain(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    // The caller's value stays 0 on every refusal; blank text also yields 0, without a check
    // against range.
    value = 0;
    if (t.isEmpty())
        return {};
    const QString head = QStringLiteral("“%1”的值“%2”").arg(caption, t.left(40));
    if (!plain.match(t).hasMatch())
        return head + QStringLiteral("不是有效的数字！");
    const double v = t.toDouble();
    const QString fault = boundsFault(caption, t, v, range);
    if (!fault.isEmpty())
        return fault;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // Typed digits count, trailing zeros included: "1.250" has 5 - 1 - 1 = 3 and fails at decimals
    // 2. A negative decimals turns the limit off.
    if (range.decimals >= 0 && dot >= 0 && t.size() - dot - 1 > range.decimals)
        return head + QStringLiteral("最多只能有%1位小数！").arg(range.decimals);
    value = v;
    return {};
}

} // namespace tavro::services
