#include "tavro/services/figures.h"

#include "tavro/platform/usererror.h"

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

} // namespace tavro::services
