#include "tavro/test/pdftext.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

namespace tavro::test {

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not run";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &file)
{
    // The CJK font maps some ideographs and their radical forms to one glyph, and the PDF's text
    // map names the radical; fold those back to the ideographs so tests compare what is shown.
    static const QHash<QChar, QChar> radicals = [] {
        const char16_t pairs[][2] = {
            {0x2EB0, u'纟'}, {0x2EC4, u'西'}, {0x2EC5, u'见'}, {0x2EC6, u'角'}, {0x2EC8, u'讠'}, {0x2EC9, u'贝'},
            {0x2ECB, u'车'}, {0x2ED0, u'钅'}, {0x2ED3, u'长'}, {0x2ED4, u'门'}, {0x2ED8, u'青'}, {0x2ED9, u'韦'},
            {0x2EDA, u'页'}, {0x2EDB, u'风'}, {0x2EDC, u'飞'}, {0x2EDD, u'食'}, {0x2EE0, u'饣'}, {0x2EE2, u'马'},
            {0x2EE4, u'鬼'}, {0x2EE5, u'鱼'}, {0x2EE6, u'鸟'}, {0x2EE7, u'卤'}, {0x2EE8, u'麦'}, {0x2EE9, u'黄'},
            {0x2EEA, u'黾'}, {0x2EEC, u'齐'}, {0x2EEE, u'齿'}, {0x2EF0, u'龙'}, {0x2EF3, u'龟'}};
        QHash<QChar, QChar> map;
        for (const auto &p : pairs)
            map.insert(QChar(p[0]), QChar(p[1]));
        return map;
    }();
    QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    for (QChar &c : text) {
        if (c == QChar(0x2F3E))
            c = u'户';   // the compatibility form would give the traditional 戶
        else if (c.unicode() >= 0x2F00 && c.unicode() <= 0x2FDF)
            c = QString(c).normalized(QString::NormalizationForm_KC).at(0);
        else
            c = radicals.value(c, c);
    }
    return text;
}

int pdfPages(const QString &file)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace tavro::test
